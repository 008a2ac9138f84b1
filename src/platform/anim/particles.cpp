// Particle bursts: emitted at the node, moved in scaled time, dropped when old.
#include <algorithm>
#include <numbers>

#include "anim.h"
#include "platform/core/time.h"
#include "platform/core/world.h"

namespace engine {

Particles::Particles() { wantsAdvance(); }

void Particles::play() {
    ++plays_;
    // A hidden emitter shows nothing: its burst is not kept for later.
    if (!node().activeInHierarchy()) return;
    Random& random = world().effectsRandom();
    const Vec3 origin = node().worldPosition();
    const float toRadians = std::numbers::pi_v<float> / 180.0f;
    for (int i = 0; i < settings.count; ++i) {
        Particle p;
        // The spread is centred on the direction: with the defaults, 90 plus or minus 180 gives
        // angles from -90 to 270 degrees, a full circle.
        const float half = settings.spread * 0.5f;
        const float angle = (settings.direction + random.range(-half, half)) * toRadians;
        const float speed = random.range(settings.speedMin, settings.speedMax);
        p.position = origin;
        p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed, 0};
        // The floor keeps the lifetime above zero even if the settings allow 0, so age can be
        // divided by it.
        p.lifetime = std::max(0.001f, random.range(settings.lifetimeMin, settings.lifetimeMax));
        p.rotation = random.range(0, 360);
        p.spin = settings.spin * (random.randomInt(0, 2) == 0 ? -1.0f : 1.0f);
        particles_.push_back(p);
    }
}

void Particles::advance(const FrameTime& time) {
    const float dt = time.deltaTime;
    if (dt <= 0 || particles_.empty()) return;
    for (Particle& p : particles_) {
        p.age += dt;
        // Velocity changes before position, so the new speed already counts in this step: with
        // gravity -4, dt 0.1 and an upward speed of 2, the speed becomes 1.6 and the particle
        // rises 0.16.
        p.velocity.y += settings.gravity * dt;
        p.position = p.position + p.velocity * dt;
        p.rotation += p.spin * dt;
    }
    // Runs after ageing, so a particle that reaches its lifetime in this step is removed in the
    // same step.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
}

namespace {
float lifeFraction(const Particles::Particle& p) {
    return p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
}
}  // namespace

// With the defaults, a particle aged 0.2 of a 0.8 lifetime is a quarter through: 0.3 shrinks to
// 0.2375.
float Particles::sizeOf(const Particle& p) const {
    return lerp(settings.sizeStart, settings.sizeEnd, lifeFraction(p));
}

float Particles::alphaOf(const Particle& p) const {
    return lerp(settings.alphaStart, settings.alphaEnd, lifeFraction(p));
}

void Particles::fillDrawList(std::vector<WorldPiece>& pieces) const {
    // Only the width-to-height ratio of the art is used, since the size comes from sizeOf; without
    // a valid sprite the ratio is 1.
    const Vec2 art = sprite.valid() ? sprite.worldSize() : Vec2{1, 1};
    const float aspect = art.y > 0 ? art.x / art.y : 1;
    const Color base = settings.color;
    for (const Particle& p : particles_) {
        // The fade multiplies the settings colour's own alpha, and fully transparent particles add
        // no piece.
        const float alpha = alphaOf(p) * base.a;
        if (alpha <= 0) continue;
        pieces.push_back({sprite, {p.position.x, p.position.y}, sizeOf(p), aspect, p.rotation,
                          {base.r, base.g, base.b, alpha}});
    }
}

}  // namespace engine
