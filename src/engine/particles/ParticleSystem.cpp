#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/base/MissingContent.h"
#include "engine/nodes/ContentFiles.h"
#include "engine/nodes/TextureCache.h"
#include "engine/platform/FileUtils.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979323846f;
// Elapsed times are compared with the tolerance of the action system.
constexpr float kTimeEpsilon = 1e-5f;

float toRadians(float degrees) { return degrees * kPi / 180.f; }

float number(const ValueMap& dict, const char* key, float fallback = 0.f) {
    auto it = dict.find(key);
    return it == dict.end() || it->second.isNull() ? fallback : it->second.asFloat();
}

Color4F color(const ValueMap& dict, const std::string& prefix, const std::string& suffix) {
    return Color4F(number(dict, (prefix + "Red" + suffix).c_str()), number(dict, (prefix + "Green" + suffix).c_str()),
                   number(dict, (prefix + "Blue" + suffix).c_str()), number(dict, (prefix + "Alpha" + suffix).c_str()));
}

// The GL numbers of the blend factors the engine knows.
bool blendFactor(int gl, BlendFunc::Factor& out) {
    switch (gl) {
        case 0: out = BlendFunc::Factor::Zero; return true;
        case 1: out = BlendFunc::Factor::One; return true;
        case 0x0301: out = BlendFunc::Factor::OneMinusSrcColor; return true;
        case 0x0302: out = BlendFunc::Factor::SrcAlpha; return true;
        case 0x0303: out = BlendFunc::Factor::OneMinusSrcAlpha; return true;
        case 0x0306: out = BlendFunc::Factor::DstColor; return true;
        default: return false;
    }
}

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

}  // namespace

ParticleSystem* ParticleSystem::createWithTotalParticles(int count) {
    auto* system = new (std::nothrow) ParticleSystem();
    if (!system) return nullptr;
    if (!system->initWithTotalParticles(count)) {
        delete system;
        return nullptr;
    }
    system->autorelease();
    return system;
}

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    auto* system = new (std::nothrow) ParticleSystem();
    if (!system) return nullptr;
    if (!system->initWithFile(plistFile)) {
        MissingContent::getInstance().record(MissingContent::Kind::ParticleFile, plistFile);
        system->initWithTotalParticles(0);
        system->_file = plistFile;
        system->_active = false;
    }
    system->autorelease();
    return system;
}

ParticleSystem::~ParticleSystem() = default;

bool ParticleSystem::initWithTotalParticles(int count) {
    if (!Node::init()) return false;
    _totalParticles = std::max(0, count);
    _particles.clear();
    _particles.reserve(static_cast<std::size_t>(_totalParticles));
    _active = true;
    _elapsed = 0.f;
    _emitCounter = 0.f;
    scheduleUpdate();
    return true;
}

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(plistFile);
    if (path.empty() || !files->isFileExist(path)) return false;
    const ValueMap dict = files->getValueMapFromFile(path);
    if (dict.empty() || !initWithDictionary(dict, contentDirectoryOf(path))) return false;
    _file = plistFile;
    return true;
}

bool ParticleSystem::initWithDictionary(const ValueMap& dict, const std::string& folder) {
    if (!initWithTotalParticles(static_cast<int>(number(dict, "maxParticles")))) return false;

    _duration = number(dict, "duration", DURATION_INFINITY);
    _mode = static_cast<int>(number(dict, "emitterType")) == 1 ? Mode::RADIUS : Mode::GRAVITY;
    switch (static_cast<int>(number(dict, "positionType"))) {
        case 1: _positionType = PositionType::RELATIVE; break;
        case 2: _positionType = PositionType::GROUPED; break;
        default: _positionType = PositionType::FREE; break;
    }
    _angle = number(dict, "angle");
    _angleVar = number(dict, "angleVariance");
    _life = number(dict, "particleLifespan");
    _lifeVar = number(dict, "particleLifespanVariance");
    _emissionRate = _life > 0.f ? static_cast<float>(_totalParticles) / _life : 0.f;

    _startSize = number(dict, "startParticleSize");
    _startSizeVar = number(dict, "startParticleSizeVariance");
    _endSize = number(dict, "finishParticleSize");
    _endSizeVar = number(dict, "finishParticleSizeVariance");
    _startSpin = number(dict, "rotationStart");
    _startSpinVar = number(dict, "rotationStartVariance");
    _endSpin = number(dict, "rotationEnd");
    _endSpinVar = number(dict, "rotationEndVariance");
    _startColor = color(dict, "startColor", "");
    _startColorVar = color(dict, "startColor", "Variance");
    _endColor = color(dict, "finishColor", "");
    _endColorVar = color(dict, "finishColor", "Variance");

    _sourcePosition = Vec2(number(dict, "sourcePositionx"), number(dict, "sourcePositiony"));
    _posVar = Vec2(number(dict, "sourcePositionVariancex"), number(dict, "sourcePositionVariancey"));

    _gravity = Vec2(number(dict, "gravityx"), number(dict, "gravityy"));
    _speed = number(dict, "speed");
    _speedVar = number(dict, "speedVariance");
    _radialAccel = number(dict, "radialAcceleration");
    _radialAccelVar = number(dict, "radialAccelVariance");
    _tangentialAccel = number(dict, "tangentialAcceleration");
    _tangentialAccelVar = number(dict, "tangentialAccelVariance");

    _startRadius = number(dict, "maxRadius");
    _startRadiusVar = number(dict, "maxRadiusVariance");
    _endRadius = number(dict, "minRadius");
    _endRadiusVar = number(dict, "minRadiusVariance");
    _rotatePerSecond = number(dict, "rotatePerSecond");
    _rotatePerSecondVar = number(dict, "rotatePerSecondVariance");

    BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED;
    BlendFunc::Factor factor{};
    if (blendFactor(static_cast<int>(number(dict, "blendFuncSource", 1.f)), factor)) blend.src = factor;
    if (blendFactor(static_cast<int>(number(dict, "blendFuncDestination", 0x0303)), factor)) blend.dst = factor;
    _blendFunc = blend;

    auto texture = dict.find("textureFileName");
    if (texture != dict.end() && !texture->second.asString().empty()) {
        const std::string name = texture->second.asString();
        // Next to the list first, then through the search paths.
        const std::string beside = folder + name;
        TextureCache* cache = TextureCache::getInstance();
        setTexture(!folder.empty() && FileUtils::getInstance()->isFileExist(beside) ? cache->addImage(beside)
                                                                                   : cache->addImage(name));
    }
    return true;
}

void ParticleSystem::setTotalParticles(int count) {
    _totalParticles = std::max(0, count);
    if (static_cast<int>(_particles.size()) > _totalParticles) _particles.resize(static_cast<std::size_t>(_totalParticles));
}

void ParticleSystem::setTexture(Texture2D* texture) {
    _texture = texture;
    _spriteFrame = nullptr;
}

void ParticleSystem::setSpriteFrame(SpriteFrame* frame) {
    _spriteFrame = frame;
    _texture = frame ? frame->getTexture() : nullptr;
}

void ParticleSystem::resetSystem() {
    _active = true;
    _elapsed = 0.f;
    _emitCounter = 0.f;
    _particles.clear();
}

void ParticleSystem::stopSystem() {
    _active = false;
    _elapsed = _duration;
    _emitCounter = 0.f;
}

float ParticleSystem::random11() {
    // 31 bits of the generator onto [-1, 1].
    const double v = static_cast<double>(_random() - std::minstd_rand::min()) /
                     static_cast<double>(std::minstd_rand::max() - std::minstd_rand::min());
    return static_cast<float>(v * 2.0 - 1.0);
}

Vec2 ParticleSystem::birthPoint() const {
    switch (_positionType) {
        case PositionType::FREE: return convertToWorldSpace(Vec2());
        case PositionType::RELATIVE: return _position;
        case PositionType::GROUPED: break;
    }
    return Vec2();
}

Vec2 ParticleSystem::getParticlePosition(const Particle& p) const {
    switch (_positionType) {
        case PositionType::FREE: return p.pos + convertToNodeSpace(p.startPos);
        case PositionType::RELATIVE: return p.pos + getParentToNodeTransform().apply(p.startPos);
        case PositionType::GROUPED: break;
    }
    return p.pos;
}

void ParticleSystem::addParticle() {
    Particle p;
    p.timeToLive = std::max(0.f, _life + _lifeVar * random11());
    const float ttl = p.timeToLive;
    const auto perSecond = [ttl](float change) { return ttl > 0.f ? change / ttl : 0.f; };

    p.pos = Vec2(_sourcePosition.x + _posVar.x * random11(), _sourcePosition.y + _posVar.y * random11());

    const Color4F start(clamp01(_startColor.r + _startColorVar.r * random11()),
                        clamp01(_startColor.g + _startColorVar.g * random11()),
                        clamp01(_startColor.b + _startColorVar.b * random11()),
                        clamp01(_startColor.a + _startColorVar.a * random11()));
    const Color4F end(clamp01(_endColor.r + _endColorVar.r * random11()), clamp01(_endColor.g + _endColorVar.g * random11()),
                      clamp01(_endColor.b + _endColorVar.b * random11()), clamp01(_endColor.a + _endColorVar.a * random11()));
    p.color = start;
    p.deltaColor = Color4F(perSecond(end.r - start.r), perSecond(end.g - start.g), perSecond(end.b - start.b),
                           perSecond(end.a - start.a));

    p.size = std::max(0.f, _startSize + _startSizeVar * random11());
    if (_endSize != START_SIZE_EQUAL_TO_END_SIZE) {
        const float endSize = std::max(0.f, _endSize + _endSizeVar * random11());
        p.deltaSize = perSecond(endSize - p.size);
    }

    p.rotation = _startSpin + _startSpinVar * random11();
    const float endSpin = _endSpin + _endSpinVar * random11();
    p.deltaRotation = perSecond(endSpin - p.rotation);

    p.startPos = birthPoint();

    const float angle = toRadians(_angle + _angleVar * random11());
    if (_mode == Mode::GRAVITY) {
        const float speed = _speed + _speedVar * random11();
        p.dir = Vec2(std::cos(angle), std::sin(angle)) * speed;
        p.radialAccel = _radialAccel + _radialAccelVar * random11();
        p.tangentialAccel = _tangentialAccel + _tangentialAccelVar * random11();
    } else {
        p.radius = _startRadius + _startRadiusVar * random11();
        if (_endRadius != START_RADIUS_EQUAL_TO_END_RADIUS) {
            const float endRadius = _endRadius + _endRadiusVar * random11();
            p.deltaRadius = perSecond(endRadius - p.radius);
        }
        p.angle = angle;
        p.degreesPerSecond = toRadians(_rotatePerSecond + _rotatePerSecondVar * random11());
        p.pos = _sourcePosition + Vec2(std::cos(p.angle), std::sin(p.angle)) * p.radius;
    }
    _particles.push_back(p);
}

void ParticleSystem::updateParticle(Particle& p, float dt) {
    if (_mode == Mode::GRAVITY) {
        Vec2 radial;
        const Vec2 fromSource = p.pos - _sourcePosition;
        const float distance = fromSource.length();
        if (distance > 0.f) radial = fromSource / distance;
        const Vec2 tangential = Vec2(-radial.y, radial.x) * p.tangentialAccel;
        const Vec2 acceleration = radial * p.radialAccel + tangential + _gravity;
        p.dir = p.dir + acceleration * dt;
        p.pos = p.pos + p.dir * dt;
    } else {
        p.angle += p.degreesPerSecond * dt;
        p.radius += p.deltaRadius * dt;
        p.pos = _sourcePosition + Vec2(std::cos(p.angle), std::sin(p.angle)) * p.radius;
    }
    p.color = Color4F(clamp01(p.color.r + p.deltaColor.r * dt), clamp01(p.color.g + p.deltaColor.g * dt),
                      clamp01(p.color.b + p.deltaColor.b * dt), clamp01(p.color.a + p.deltaColor.a * dt));
    p.size = std::max(0.f, p.size + p.deltaSize * dt);
    p.rotation += p.deltaRotation * dt;
}

void ParticleSystem::update(float dt) {
    // Living particles age first; those born in this frame start fresh.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _particles.size(); ++i) {
        Particle& p = _particles[i];
        p.timeToLive -= dt;
        // The same tolerance as for actions: a life of 0.25 s ends in the 15th frame of 1/60 s.
        if (p.timeToLive <= kTimeEpsilon) continue;
        updateParticle(p, dt);
        if (kept != i) _particles[kept] = p;
        ++kept;
    }
    _particles.resize(kept);

    if (_active) {
        if (_emissionRate > 0.f && !isFull()) {
            const float interval = 1.f / _emissionRate;
            _emitCounter += dt;
            while (!isFull() && _emitCounter >= interval) {
                addParticle();
                _emitCounter -= interval;
            }
        }
        _elapsed += dt;
        if (_duration >= 0.f && _elapsed + kTimeEpsilon >= _duration) stopSystem();
    }

    if (!_active && _particles.empty() && _autoRemoveOnFinish && _parent) {
        unscheduleUpdate();
        // Keep this node alive until the end of the frame: removing it may drop
        // the last reference while the scheduler is still calling it.
        retain();
        autorelease();
        removeFromParent();
    }
}

}  // namespace engine
