// A particle emitter: particles are born at the emission rate while the system
// is active, live for their life time and move, turn, change colour and size on
// the way. The state of every living particle is kept for a renderer, which
// draws each as a textured square (or a point without a texture).
//
// Two emitter modes: gravity (particles leave in a direction at a speed, pulled
// by gravity and by radial and tangential accelerations) and radius (particles
// circle the source, moving from a start radius to an end radius while they
// turn at a number of degrees per second).
//
// From a particle property list (createWithFile), these keys are read:
//   maxParticles, duration (-1: no end), emitterType (0 gravity, 1 radius),
//   angle, angleVariance, particleLifespan, particleLifespanVariance,
//   start/finishParticleSize(+Variance) (finish -1: keep the start size),
//   rotationStart/End(+Variance), startColor{Red,Green,Blue,Alpha}(+Variance),
//   finishColor{Red,Green,Blue,Alpha}(+Variance), sourcePositionx/y,
//   sourcePositionVariancex/y, blendFuncSource/Destination (GL factor numbers),
//   positionType (0 free, 1 relative, 2 grouped), textureFileName (next to the
//   list first, then through the search paths; looked up when the list is read);
//   gravity mode: speed, speedVariance, gravityx, gravityy, radialAcceleration,
//   radialAccelVariance, tangentialAcceleration, tangentialAccelVariance;
//   radius mode: maxRadius, maxRadiusVariance, minRadius, minRadiusVariance,
//   rotatePerSecond, rotatePerSecondVariance.
// The emission rate is maxParticles / particleLifespan. A list that cannot be
// found or read is recorded in MissingContent (kind ParticleFile) and gives an
// empty system that never emits. A list is parsed once and shared by every
// system read from it; a list file that changes is read again.
//
// Randomness comes from a generator of the system's own with a fixed seed, so a
// system started the same way behaves the same way in every run. Updates run
// once a frame while the node is in a running scene.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Value.h"
#include "engine/nodes/BlendFunc.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/nodes/Texture2D.h"
#include "engine/scene/Node.h"

namespace engine {

class ParticleSystem : public Node {
public:
    static constexpr float DURATION_INFINITY = -1.f;
    // For setEndSize: the particle keeps its start size.
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.f;
    // For setEndRadius: the particle keeps its start radius.
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1.f;

    enum class Mode { GRAVITY, RADIUS };
    // FREE: particles stay where they were born in the world when the emitter
    // moves; RELATIVE: they stay put in the emitter's parent; GROUPED: they move
    // with the emitter.
    enum class PositionType { FREE, RELATIVE, GROUPED };

    struct Particle {
        Vec2 pos;       // from the birth point, in the emitter's space
        Vec2 startPos;  // birth point: world (FREE), parent (RELATIVE) or zero (GROUPED)
        Color4F color;
        Color4F deltaColor;
        float size = 0.f;
        float deltaSize = 0.f;
        float rotation = 0.f;
        float deltaRotation = 0.f;
        float timeToLive = 0.f;
        // gravity mode
        Vec2 dir;
        float radialAccel = 0.f;
        float tangentialAccel = 0.f;
        // radius mode (angle in radians)
        float angle = 0.f;
        float degreesPerSecond = 0.f;
        float radius = 0.f;
        float deltaRadius = 0.f;
        // The first of the system's waiting steps this particle has yet to take.
        uint32_t firstPendingStep = 0;
        // The emitter's random stream as it stood at the particle's birth; a
        // particle is first only counted (its life and birth point) and made
        // in full from this when something reads it.
        std::minstd_rand birthRandom;
        bool made = true;
    };

    // A system configured in code; it is active and emits once the emission
    // rate is set (the default rate is 0).
    static ParticleSystem* createWithTotalParticles(int count);
    static ParticleSystem* create(const std::string& plistFile);
    // Forgets the particle lists read so far, so that changed files are read again.
    static void purgeCachedLists();
    ~ParticleSystem() override;

    bool initWithTotalParticles(int count);
    bool initWithFile(const std::string& plistFile);
    bool initWithDictionary(const ValueMap& dictionary, const std::string& folder);

    // ---- running state ------------------------------------------------------
    // Starts emitting afresh: living particles are dropped and the clock of the
    // duration restarts.
    void resetSystem();
    // Stops emitting; living particles live out their life.
    void stopSystem();
    bool isActive() const { return _active; }
    // Removes the node from its parent once it has stopped and its last
    // particle has died.
    void setAutoRemoveOnFinish(bool autoRemove) { _autoRemoveOnFinish = autoRemove; }
    bool isAutoRemoveOnFinish() const { return _autoRemoveOnFinish; }
    bool isFull() const { return static_cast<int>(_particles.size()) >= _s.totalParticles; }
    int getParticleCount() const { return static_cast<int>(_particles.size()); }
    const std::vector<Particle>& getParticles() const {
        applyPendingSteps();
        return _particles;
    }
    // A living particle's place in the emitter's own space, for drawing.
    Vec2 getParticlePosition(const Particle& particle) const;

    // ---- configuration ------------------------------------------------------
    void setTotalParticles(int count);
    int getTotalParticles() const { return _s.totalParticles; }
    // Seconds of emission after a start; DURATION_INFINITY for no end.
    void setDuration(float seconds) {
        applyPendingSteps();
        _s.duration = seconds;
    }
    float getDuration() const { return _s.duration; }
    void setEmissionRate(float perSecond) {
        applyPendingSteps();
        _s.emissionRate = perSecond < 0.f ? 0.f : perSecond;
    }
    float getEmissionRate() const { return _s.emissionRate; }
    void setEmitterMode(Mode mode) {
        applyPendingSteps();
        _s.mode = mode;
    }
    Mode getEmitterMode() const { return _s.mode; }
    void setPositionType(PositionType type) {
        applyPendingSteps();
        _s.positionType = type;
    }
    PositionType getPositionType() const { return _s.positionType; }

    void setSourcePosition(const Vec2& position) {
        applyPendingSteps();
        _s.sourcePosition = position;
    }
    const Vec2& getSourcePosition() const { return _s.sourcePosition; }
    void setPosVar(const Vec2& variance) {
        applyPendingSteps();
        _s.posVar = variance;
    }
    const Vec2& getPosVar() const { return _s.posVar; }

    void setLife(float seconds) {
        applyPendingSteps();
        _s.life = seconds;
    }
    float getLife() const { return _s.life; }
    void setLifeVar(float seconds) {
        applyPendingSteps();
        _s.lifeVar = seconds;
    }
    float getLifeVar() const { return _s.lifeVar; }
    // Degrees.
    void setAngle(float degrees) {
        applyPendingSteps();
        _s.angle = degrees;
    }
    float getAngle() const { return _s.angle; }
    void setAngleVar(float degrees) {
        applyPendingSteps();
        _s.angleVar = degrees;
    }
    float getAngleVar() const { return _s.angleVar; }

    void setStartSize(float size) {
        applyPendingSteps();
        _s.startSize = size;
    }
    float getStartSize() const { return _s.startSize; }
    void setStartSizeVar(float size) {
        applyPendingSteps();
        _s.startSizeVar = size;
    }
    float getStartSizeVar() const { return _s.startSizeVar; }
    void setEndSize(float size) {
        applyPendingSteps();
        _s.endSize = size;
    }
    float getEndSize() const { return _s.endSize; }
    void setEndSizeVar(float size) {
        applyPendingSteps();
        _s.endSizeVar = size;
    }
    float getEndSizeVar() const { return _s.endSizeVar; }

    void setStartColor(const Color4F& color) {
        applyPendingSteps();
        _s.startColor = color;
    }
    const Color4F& getStartColor() const { return _s.startColor; }
    void setStartColorVar(const Color4F& color) {
        applyPendingSteps();
        _s.startColorVar = color;
    }
    const Color4F& getStartColorVar() const { return _s.startColorVar; }
    void setEndColor(const Color4F& color) {
        applyPendingSteps();
        _s.endColor = color;
    }
    const Color4F& getEndColor() const { return _s.endColor; }
    void setEndColorVar(const Color4F& color) {
        applyPendingSteps();
        _s.endColorVar = color;
    }
    const Color4F& getEndColorVar() const { return _s.endColorVar; }

    // Spin of each particle, degrees.
    void setStartSpin(float degrees) {
        applyPendingSteps();
        _s.startSpin = degrees;
    }
    float getStartSpin() const { return _s.startSpin; }
    void setStartSpinVar(float degrees) {
        applyPendingSteps();
        _s.startSpinVar = degrees;
    }
    float getStartSpinVar() const { return _s.startSpinVar; }
    void setEndSpin(float degrees) {
        applyPendingSteps();
        _s.endSpin = degrees;
    }
    float getEndSpin() const { return _s.endSpin; }
    void setEndSpinVar(float degrees) {
        applyPendingSteps();
        _s.endSpinVar = degrees;
    }
    float getEndSpinVar() const { return _s.endSpinVar; }

    // Gravity mode.
    void setGravity(const Vec2& gravity) {
        applyPendingSteps();
        _s.gravity = gravity;
    }
    const Vec2& getGravity() const { return _s.gravity; }
    void setSpeed(float speed) {
        applyPendingSteps();
        _s.speed = speed;
    }
    float getSpeed() const { return _s.speed; }
    void setSpeedVar(float speed) {
        applyPendingSteps();
        _s.speedVar = speed;
    }
    float getSpeedVar() const { return _s.speedVar; }
    void setRadialAccel(float accel) {
        applyPendingSteps();
        _s.radialAccel = accel;
    }
    float getRadialAccel() const { return _s.radialAccel; }
    void setRadialAccelVar(float accel) {
        applyPendingSteps();
        _s.radialAccelVar = accel;
    }
    float getRadialAccelVar() const { return _s.radialAccelVar; }
    void setTangentialAccel(float accel) {
        applyPendingSteps();
        _s.tangentialAccel = accel;
    }
    float getTangentialAccel() const { return _s.tangentialAccel; }
    void setTangentialAccelVar(float accel) {
        applyPendingSteps();
        _s.tangentialAccelVar = accel;
    }
    float getTangentialAccelVar() const { return _s.tangentialAccelVar; }

    // Radius mode.
    void setStartRadius(float radius) {
        applyPendingSteps();
        _s.startRadius = radius;
    }
    float getStartRadius() const { return _s.startRadius; }
    void setStartRadiusVar(float radius) {
        applyPendingSteps();
        _s.startRadiusVar = radius;
    }
    float getStartRadiusVar() const { return _s.startRadiusVar; }
    void setEndRadius(float radius) {
        applyPendingSteps();
        _s.endRadius = radius;
    }
    float getEndRadius() const { return _s.endRadius; }
    void setEndRadiusVar(float radius) {
        applyPendingSteps();
        _s.endRadiusVar = radius;
    }
    float getEndRadiusVar() const { return _s.endRadiusVar; }
    void setRotatePerSecond(float degrees) {
        applyPendingSteps();
        _s.rotatePerSecond = degrees;
    }
    float getRotatePerSecond() const { return _s.rotatePerSecond; }
    void setRotatePerSecondVar(float degrees) {
        applyPendingSteps();
        _s.rotatePerSecondVar = degrees;
    }
    float getRotatePerSecondVar() const { return _s.rotatePerSecondVar; }

    // ---- picture ----------------------------------------------------------------
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return _texture.get(); }
    // Part of an atlas texture, as a sprite frame shows it.
    void setSpriteFrame(SpriteFrame* frame);
    SpriteFrame* getSpriteFrame() const { return _spriteFrame.get(); }
    void setBlendFunc(const BlendFunc& blend) { _blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    // The list file this system was read from, as asked for ("" for one made in code).
    const std::string& getFile() const { return _file; }

    // ---- Node ---------------------------------------------------------------------
    void update(float dt) override;

    void draw(Renderer& renderer, const AffineTransform& nodeToTarget) override;

protected:
    ParticleSystem() = default;

private:
    float random11() { return random11(_random); }
    static float random11(std::minstd_rand& random);  // uniform in [-1, 1]
    // Random draws a particle takes at birth under the current settings.
    int drawsPerParticle() const;
    void makeParticle(Particle& p) const;
    void reserveParticles();
    void addParticle(const Vec2& birth);
    void updateParticle(Particle& p, float dt) const;
    // Particles age every frame but move only when they are looked at (drawn,
    // or read through getParticles): the frame times since the last look wait
    // here and are taken in order then, so every particle takes exactly the
    // steps it would have taken frame by frame. One that dies unseen is never
    // moved. The steps are also taken once the list grows long, so a system
    // that nobody draws keeps a short list.
    void applyPendingSteps() const;
    mutable std::vector<float> _pendingSteps;
    Vec2 birthPoint() const;

    mutable std::vector<Particle> _particles;
    std::minstd_rand _random{0x5EED};
    std::string _file;

    bool _active = true;
    bool _autoRemoveOnFinish = false;
    float _elapsed = 0.f;
    float _emitCounter = 0.f;

    // What the emitter is configured with: the values a particle list sets.
    struct Settings {
        int totalParticles = 0;
        float duration = DURATION_INFINITY;
        float emissionRate = 0.f;
        Mode mode = Mode::GRAVITY;
        PositionType positionType = PositionType::FREE;
        Vec2 sourcePosition;
        Vec2 posVar;
        float life = 0.f, lifeVar = 0.f;
        float angle = 0.f, angleVar = 0.f;
        float startSize = 0.f, startSizeVar = 0.f, endSize = 0.f, endSizeVar = 0.f;
        Color4F startColor, startColorVar{0.f, 0.f, 0.f, 0.f}, endColor, endColorVar{0.f, 0.f, 0.f, 0.f};
        float startSpin = 0.f, startSpinVar = 0.f, endSpin = 0.f, endSpinVar = 0.f;
        Vec2 gravity;
        float speed = 0.f, speedVar = 0.f;
        float radialAccel = 0.f, radialAccelVar = 0.f, tangentialAccel = 0.f, tangentialAccelVar = 0.f;
        float startRadius = 0.f, startRadiusVar = 0.f, endRadius = 0.f, endRadiusVar = 0.f;
        float rotatePerSecond = 0.f, rotatePerSecondVar = 0.f;
    };
    // A decoded particle list: its settings and its picture.
    struct ListData {
        Settings settings;
        BlendFunc blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        std::string textureFile;  // the picture as found when the list was read; "" for none
    };

    static ListData decode(const ValueMap& dictionary, const std::string& folder);
    // The decoded list at a full path, parsed once and then served from memory
    // until purgeCachedLists(); null when it cannot be read or is not a
    // particle list.
    static std::shared_ptr<const ListData> loadList(const std::string& fullPath);
    using ListCache = std::unordered_map<std::string, std::shared_ptr<const ListData>>;
    static ListCache& listCache();
    void initWithListData(const ListData& data);

    Settings _s;
    RefPtr<Texture2D> _texture;
    RefPtr<SpriteFrame> _spriteFrame;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
};

}  // namespace engine
