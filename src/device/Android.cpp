/*
 * Blinks the device's torch and passes a text with a photo to its share sheet. The torch is
 * fetched once at scene start and kept for later blinks, while each share asks for the device
 * services afresh. The shorter share forms only fill in empty arguments, so the longest one alone
 * decides which PNG and which picture are sent.
 */
#include "device/Android.h"

#include "platform/core/log.h"
#include "platform/core/world.h"

engine::Registry<Android> Android::instacne;

void Android::onCreate() {
    instacne.set(this);
}

void Android::onStart() {
    if (engine::DeviceServices* device = world().services().device) {
        flash = &device->torch();
    } else {
        engine::log::warning("device bridge: no device services, the torch will not blink");
    }
}

void Android::ClickFlash(float tm) {
    startRoutine(Flashe(tm));
}

// Without a torch the routine still waits out its time and does nothing else.
engine::Routine Android::Flashe(float tm) {
    if (flash) flash->on();
    co_await engine::waitRealtime(tm);
    // Overlapping blinks each switch the torch off at their own end.
    if (flash) flash->off();
}

void Android::share(const std::string& Message, std::shared_ptr<const engine::Image> refs) {
    share(Message, std::move(refs), nullptr);
}

void Android::share(const std::string& Message, std::shared_ptr<const engine::Image> refs,
                    std::shared_ptr<const std::vector<std::uint8_t>> png) {
    share(Message, std::move(refs), std::move(png), engine::Sprite{});
}

void Android::share(const std::string& Message, std::shared_ptr<const engine::Image> refs,
                    std::shared_ptr<const std::vector<std::uint8_t>> png, const engine::Sprite& shown) {
    engine::DeviceServices* device = world().services().device;
    if (!device) {
        engine::log::warning("share: no device services, nothing shared");
        return;
    }
    // Encodes only when no usable PNG came along but pixels did; a PNG of zero bytes counts as
    // none.
    if ((!png || png->empty()) && refs && !refs->empty())
        png = std::make_shared<std::vector<std::uint8_t>>(engine::encodePng(*refs));
    // Also reached when the encoding above produced no bytes.
    if (!png || png->empty()) {
        engine::log::warning("share: no photo to send, sharing the text alone");
        device->share(Message, nullptr);
        return;
    }
    // The picture goes along so a sheet that shows it need not decode the PNG.
    const engine::Sprite picture = shown.valid() ? shown
                                   : refs && !refs->empty() ? engine::Sprite::fromImage(refs, 100)
                                                            : engine::Sprite{};
    // The picture given by the caller wins, then one made from the pixels, else an empty sprite.
    device->share(Message, std::move(png), picture);
}
