#include "photo_effects.h"

namespace scenes {

void FlashFade::onEnable() {
    if (!image) return;
    image->color.a = startAlpha;
    engine::ui::Image* flash = image;
    tweenValue(*flash, [flash] { return flash->color.a; }, [flash](float a) { flash->color.a = a; }, 0,
               fadeSeconds);
}

void PrintIn::onEnable() {
    node().setLocalScale({0, 0, 0});
    for (engine::Node* s : sparkles) s->setLocalScale({0, 0, 0});
    scheduleCall([this] { print(); }, delaySeconds);
}

void PrintIn::print() {
    if (pop) pop->play();
    const float over = restScale * 1.12f;
    tweenScale(node(), {over, over, 1}, 0.16f).onComplete([this] {
        tweenScale(node(), {restScale, restScale, 1}, 0.1f);
    });
    float delay = 0.08f;
    for (engine::Node* s : sparkles) {
        tweenScale(*s, {1, 1, 1}, 0.15f).setDelay(delay).onComplete([this, s] {
            tweenScale(*s, {0, 0, 1}, 0.2f).setDelay(0.15f);
        });
        delay += 0.1f;
    }
}

}  // namespace scenes
