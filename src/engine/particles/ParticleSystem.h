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
//   list first, then through the search paths);
//   gravity mode: speed, speedVariance, gravityx, gravityy, radialAcceleration,
//   radialAccelVariance, tangentialAcceleration, tangentialAccelVariance;
//   radius mode: maxRadius, maxRadiusVariance, minRadius, minRadiusVariance,
//   rotatePerSecond, rotatePerSecondVariance.
// The emission rate is maxParticles / particleLifespan. A list that cannot be
// found or read is recorded in MissingContent (kind ParticleFile) and gives an
// empty system that never emits.
//
// Randomness comes from a generator of the system's own with a fixed seed, so a
// system started the same way behaves the same way in every run. Updates run
// once a frame while the node is in a running scene.
#pragma once

#include <cstdint>
#include <random>
#include <string>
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
    };

    // A system configured in code; it is active and emits once the emission
    // rate is set (the default rate is 0).
    static ParticleSystem* createWithTotalParticles(int count);
    static ParticleSystem* create(const std::string& plistFile);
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
    bool isFull() const { return static_cast<int>(_particles.size()) >= _totalParticles; }
    int getParticleCount() const { return static_cast<int>(_particles.size()); }
    const std::vector<Particle>& getParticles() const { return _particles; }
    // A living particle's place in the emitter's own space, for drawing.
    Vec2 getParticlePosition(const Particle& particle) const;

    // ---- configuration ------------------------------------------------------
    void setTotalParticles(int count);
    int getTotalParticles() const { return _totalParticles; }
    // Seconds of emission after a start; DURATION_INFINITY for no end.
    void setDuration(float seconds) { _duration = seconds; }
    float getDuration() const { return _duration; }
    void setEmissionRate(float perSecond) { _emissionRate = perSecond < 0.f ? 0.f : perSecond; }
    float getEmissionRate() const { return _emissionRate; }
    void setEmitterMode(Mode mode) { _mode = mode; }
    Mode getEmitterMode() const { return _mode; }
    void setPositionType(PositionType type) { _positionType = type; }
    PositionType getPositionType() const { return _positionType; }

    void setSourcePosition(const Vec2& position) { _sourcePosition = position; }
    const Vec2& getSourcePosition() const { return _sourcePosition; }
    void setPosVar(const Vec2& variance) { _posVar = variance; }
    const Vec2& getPosVar() const { return _posVar; }

    void setLife(float seconds) { _life = seconds; }
    float getLife() const { return _life; }
    void setLifeVar(float seconds) { _lifeVar = seconds; }
    float getLifeVar() const { return _lifeVar; }
    // Degrees.
    void setAngle(float degrees) { _angle = degrees; }
    float getAngle() const { return _angle; }
    void setAngleVar(float degrees) { _angleVar = degrees; }
    float getAngleVar() const { return _angleVar; }

    void setStartSize(float size) { _startSize = size; }
    float getStartSize() const { return _startSize; }
    void setStartSizeVar(float size) { _startSizeVar = size; }
    float getStartSizeVar() const { return _startSizeVar; }
    void setEndSize(float size) { _endSize = size; }
    float getEndSize() const { return _endSize; }
    void setEndSizeVar(float size) { _endSizeVar = size; }
    float getEndSizeVar() const { return _endSizeVar; }

    void setStartColor(const Color4F& color) { _startColor = color; }
    const Color4F& getStartColor() const { return _startColor; }
    void setStartColorVar(const Color4F& color) { _startColorVar = color; }
    const Color4F& getStartColorVar() const { return _startColorVar; }
    void setEndColor(const Color4F& color) { _endColor = color; }
    const Color4F& getEndColor() const { return _endColor; }
    void setEndColorVar(const Color4F& color) { _endColorVar = color; }
    const Color4F& getEndColorVar() const { return _endColorVar; }

    // Spin of each particle, degrees.
    void setStartSpin(float degrees) { _startSpin = degrees; }
    float getStartSpin() const { return _startSpin; }
    void setStartSpinVar(float degrees) { _startSpinVar = degrees; }
    float getStartSpinVar() const { return _startSpinVar; }
    void setEndSpin(float degrees) { _endSpin = degrees; }
    float getEndSpin() const { return _endSpin; }
    void setEndSpinVar(float degrees) { _endSpinVar = degrees; }
    float getEndSpinVar() const { return _endSpinVar; }

    // Gravity mode.
    void setGravity(const Vec2& gravity) { _gravity = gravity; }
    const Vec2& getGravity() const { return _gravity; }
    void setSpeed(float speed) { _speed = speed; }
    float getSpeed() const { return _speed; }
    void setSpeedVar(float speed) { _speedVar = speed; }
    float getSpeedVar() const { return _speedVar; }
    void setRadialAccel(float accel) { _radialAccel = accel; }
    float getRadialAccel() const { return _radialAccel; }
    void setRadialAccelVar(float accel) { _radialAccelVar = accel; }
    float getRadialAccelVar() const { return _radialAccelVar; }
    void setTangentialAccel(float accel) { _tangentialAccel = accel; }
    float getTangentialAccel() const { return _tangentialAccel; }
    void setTangentialAccelVar(float accel) { _tangentialAccelVar = accel; }
    float getTangentialAccelVar() const { return _tangentialAccelVar; }

    // Radius mode.
    void setStartRadius(float radius) { _startRadius = radius; }
    float getStartRadius() const { return _startRadius; }
    void setStartRadiusVar(float radius) { _startRadiusVar = radius; }
    float getStartRadiusVar() const { return _startRadiusVar; }
    void setEndRadius(float radius) { _endRadius = radius; }
    float getEndRadius() const { return _endRadius; }
    void setEndRadiusVar(float radius) { _endRadiusVar = radius; }
    float getEndRadiusVar() const { return _endRadiusVar; }
    void setRotatePerSecond(float degrees) { _rotatePerSecond = degrees; }
    float getRotatePerSecond() const { return _rotatePerSecond; }
    void setRotatePerSecondVar(float degrees) { _rotatePerSecondVar = degrees; }
    float getRotatePerSecondVar() const { return _rotatePerSecondVar; }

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
    float random11();  // uniform in [-1, 1]
    void addParticle();
    void updateParticle(Particle& p, float dt);
    Vec2 birthPoint() const;

    std::vector<Particle> _particles;
    std::minstd_rand _random{0x5EED};
    std::string _file;

    bool _active = true;
    bool _autoRemoveOnFinish = false;
    float _elapsed = 0.f;
    float _emitCounter = 0.f;

    int _totalParticles = 0;
    float _duration = DURATION_INFINITY;
    float _emissionRate = 0.f;
    Mode _mode = Mode::GRAVITY;
    PositionType _positionType = PositionType::FREE;
    Vec2 _sourcePosition;
    Vec2 _posVar;
    float _life = 0.f, _lifeVar = 0.f;
    float _angle = 0.f, _angleVar = 0.f;
    float _startSize = 0.f, _startSizeVar = 0.f, _endSize = 0.f, _endSizeVar = 0.f;
    Color4F _startColor, _startColorVar{0.f, 0.f, 0.f, 0.f}, _endColor, _endColorVar{0.f, 0.f, 0.f, 0.f};
    float _startSpin = 0.f, _startSpinVar = 0.f, _endSpin = 0.f, _endSpinVar = 0.f;
    Vec2 _gravity;
    float _speed = 0.f, _speedVar = 0.f;
    float _radialAccel = 0.f, _radialAccelVar = 0.f, _tangentialAccel = 0.f, _tangentialAccelVar = 0.f;
    float _startRadius = 0.f, _startRadiusVar = 0.f, _endRadius = 0.f, _endRadiusVar = 0.f;
    float _rotatePerSecond = 0.f, _rotatePerSecondVar = 0.f;

    RefPtr<Texture2D> _texture;
    RefPtr<SpriteFrame> _spriteFrame;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
};

}  // namespace engine
