/*
 * Runs an emitter node's particles from settings made in code or decoded from a property list that
 * is cached by path. Each frame update() counts down lives, drops the dead, notes the frame step
 * and then adds births, while positions, colours and sizes wait until applyPendingSteps() works
 * them out. Both halves rely on the same random sequence: addParticle() stores the generator and
 * jumps past the draws that makeParticle() later repeats, so the count in drawsPerParticle() has
 * to match them exactly. The delayed half reads the current settings, so a setting it uses may
 * change only after applyPendingSteps() has run.
 */
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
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
constexpr int kFirstParticleBlock = 8;
// Frame steps a system keeps waiting before its particles take them.
constexpr std::size_t kPendingStepLimit = 60;

float toRadians(float degrees) { return degrees * kPi / 180.f; }

// A key that is absent and a key with a null value both give the fallback, so a sparse list still
// decodes.
float number(const ValueMap& dict, const char* key, float fallback = 0.f) {
    auto it = dict.find(key);
    return it == dict.end() || it->second.isNull() ? fallback : it->second.asFloat();
}

// Joins prefix, channel and suffix into a key: "startColor" with "Variance" reads
// startColorRedVariance and so on. A missing channel is 0, so a list without an alpha key gives a
// fully transparent colour.
Color4F color(const ValueMap& dict, const std::string& prefix, const std::string& suffix) {
    return Color4F(number(dict, (prefix + "Red" + suffix).c_str()), number(dict, (prefix + "Green" + suffix).c_str()),
                   number(dict, (prefix + "Blue" + suffix).c_str()), number(dict, (prefix + "Alpha" + suffix).c_str()));
}

// The GL numbers of the blend factors the engine knows.
bool blendFactor(int gl, BlendFunc::Factor& out) {
    // An unknown number leaves out untouched and returns false, which lets decode() keep its
    // default factor.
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

// Unlike createWithTotalParticles(), a failed init does not give null here: the same object is set
// up again as an empty system, so callers can add it to a scene as usual.
ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    auto* system = new (std::nothrow) ParticleSystem();
    if (!system) return nullptr;
    if (!system->initWithFile(plistFile)) {
        MissingContent::getInstance().record(MissingContent::Kind::ParticleFile, plistFile);
        // With a total of 0, isFull() is true from the start, so update() can never add a
        // particle, even after resetSystem() makes the system active again.
        system->initWithTotalParticles(0);
        // Set after the init so that getFile() still reports the name asked for.
        system->_file = plistFile;
        system->_active = false;
    }
    system->autorelease();
    return system;
}

ParticleSystem::~ParticleSystem() = default;

bool ParticleSystem::initWithTotalParticles(int count) {
    if (!Node::init()) return false;
    _s.totalParticles = std::max(0, count);
    _particles.clear();
    reserveParticles();
    _active = true;
    _elapsed = 0.f;
    _emitCounter = 0.f;
    scheduleUpdate();
    return true;
}

// The list is loaded before Node::init(), so an unknown path or an unreadable list returns false
// with the node not yet initialised.
bool ParticleSystem::initWithFile(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(plistFile);
    if (path.empty()) return false;
    const std::shared_ptr<const ListData> data = loadList(path);
    if (!data || !Node::init()) return false;
    initWithListData(*data);
    _file = plistFile;
    return true;
}

// Decodes on every call and bypasses the cache; getFile() is not set from here. The folder is put
// directly in front of the picture name, so it must end with its separator.
bool ParticleSystem::initWithDictionary(const ValueMap& dict, const std::string& folder) {
    if (!Node::init()) return false;
    initWithListData(decode(dict, folder));
    return true;
}

ParticleSystem::ListData ParticleSystem::decode(const ValueMap& dict, const std::string& folder) {
    ListData data;
    Settings& s = data.settings;
    s.totalParticles = std::max(0, static_cast<int>(number(dict, "maxParticles")));
    s.duration = number(dict, "duration", DURATION_INFINITY);
    // Values other than 1 mean gravity mode.
    s.mode = static_cast<int>(number(dict, "emitterType")) == 1 ? Mode::RADIUS : Mode::GRAVITY;
    switch (static_cast<int>(number(dict, "positionType"))) {
        case 1: s.positionType = PositionType::RELATIVE; break;
        case 2: s.positionType = PositionType::GROUPED; break;
        default: s.positionType = PositionType::FREE; break;
    }
    s.angle = number(dict, "angle");
    s.angleVar = number(dict, "angleVariance");
    s.life = number(dict, "particleLifespan");
    s.lifeVar = number(dict, "particleLifespanVariance");
    // The rate that keeps the system just about full: 100 particles living 2 s give 50 births per
    // second. A life of 0 or less gives rate 0, which emits nothing and avoids the division.
    s.emissionRate = s.life > 0.f ? static_cast<float>(s.totalParticles) / s.life : 0.f;

    s.startSize = number(dict, "startParticleSize");
    s.startSizeVar = number(dict, "startParticleSizeVariance");
    // A missing key reads as 0, not as the -1 that keeps the start size, so such particles shrink
    // to nothing over their life.
    s.endSize = number(dict, "finishParticleSize");
    s.endSizeVar = number(dict, "finishParticleSizeVariance");
    s.startSpin = number(dict, "rotationStart");
    s.startSpinVar = number(dict, "rotationStartVariance");
    s.endSpin = number(dict, "rotationEnd");
    s.endSpinVar = number(dict, "rotationEndVariance");
    s.startColor = color(dict, "startColor", "");
    s.startColorVar = color(dict, "startColor", "Variance");
    s.endColor = color(dict, "finishColor", "");
    s.endColorVar = color(dict, "finishColor", "Variance");

    s.sourcePosition = Vec2(number(dict, "sourcePositionx"), number(dict, "sourcePositiony"));
    s.posVar = Vec2(number(dict, "sourcePositionVariancex"), number(dict, "sourcePositionVariancey"));

    s.gravity = Vec2(number(dict, "gravityx"), number(dict, "gravityy"));
    s.speed = number(dict, "speed");
    s.speedVar = number(dict, "speedVariance");
    s.radialAccel = number(dict, "radialAcceleration");
    s.radialAccelVar = number(dict, "radialAccelVariance");
    s.tangentialAccel = number(dict, "tangentialAcceleration");
    s.tangentialAccelVar = number(dict, "tangentialAccelVariance");

    // The list's maximum radius is where particles start and its minimum is where they end, so
    // they normally move inwards.
    s.startRadius = number(dict, "maxRadius");
    s.startRadiusVar = number(dict, "maxRadiusVariance");
    s.endRadius = number(dict, "minRadius");
    s.endRadiusVar = number(dict, "minRadiusVariance");
    s.rotatePerSecond = number(dict, "rotatePerSecond");
    s.rotatePerSecondVar = number(dict, "rotatePerSecondVariance");

    BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED;
    BlendFunc::Factor factor{};
    // The defaults 1 and 0x0303 select One and OneMinusSrcAlpha. Each factor is replaced on its
    // own, so an unknown source number does not discard a valid destination.
    if (blendFactor(static_cast<int>(number(dict, "blendFuncSource", 1.f)), factor)) blend.src = factor;
    if (blendFactor(static_cast<int>(number(dict, "blendFuncDestination", 0x0303)), factor)) blend.dst = factor;
    data.blendFunc = blend;

    auto texture = dict.find("textureFileName");
    if (texture != dict.end() && !texture->second.asString().empty()) {
        // Next to the list first, then through the search paths.
        const std::string& name = texture->second.asString();
        const std::string beside = folder + name;
        // The choice is stored with the decoded list, so a picture that appears beside a cached
        // list later is not picked up until purgeCachedLists().
        data.textureFile = !folder.empty() && FileUtils::getInstance()->isFileExist(beside) ? beside : name;
    }
    return data;
}

// Decoded lists by full path. Only lists that could be read are kept, so a
// missing or broken file is looked at again each time.
ParticleSystem::ListCache& ParticleSystem::listCache() {
    static ListCache cache;
    return cache;
}

std::shared_ptr<const ParticleSystem::ListData> ParticleSystem::loadList(const std::string& path) {
    ListCache& cache = listCache();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    FileUtils* files = FileUtils::getInstance();
    const ValueMap dict = files->getValueMapFromData(files->getStringFromFile(path));
    // Returns before the emplace below, so an empty result never enters the cache.
    if (dict.empty()) return nullptr;
    auto data = std::make_shared<const ListData>(decode(dict, contentDirectoryOf(path)));
    cache.emplace(path, data);
    return data;
}

// Running systems are not affected, because initWithListData() copied the settings into them. A
// caller still holding a list keeps it alive through its shared pointer.
void ParticleSystem::purgeCachedLists() { listCache().clear(); }

// Expects Node::init() to have succeeded, since it schedules updates. A list without a picture
// leaves the present texture as it is.
void ParticleSystem::initWithListData(const ListData& data) {
    _s = data.settings;
    _blendFunc = data.blendFunc;
    _particles.clear();
    reserveParticles();
    _active = true;
    _elapsed = 0.f;
    _emitCounter = 0.f;
    scheduleUpdate();
    if (!data.textureFile.empty()) setTexture(TextureCache::getInstance()->addImage(data.textureFile));
}

// For example, a total of 500 reserves 8 places and a total of 3 reserves 3.
void ParticleSystem::reserveParticles() {
    // Short bursts keep only a handful of particles alive; a small first block
    // stays in the allocator's fast path, and the list grows when it must.
    _particles.reserve(static_cast<std::size_t>(std::min(_s.totalParticles, kFirstParticleBlock)));
}

// Particles are kept in order of birth, so shrinking cuts off the youngest. The emission rate is
// not recalculated. Waiting steps need not be applied first, because neither making nor moving a
// particle reads the total.
void ParticleSystem::setTotalParticles(int count) {
    _s.totalParticles = std::max(0, count);
    if (static_cast<int>(_particles.size()) > _s.totalParticles) _particles.resize(static_cast<std::size_t>(_s.totalParticles));
}

// Drops the sprite frame, as a frame of another texture would no longer match the picture.
// setSpriteFrame() does the reverse and takes its texture from the frame.
void ParticleSystem::setTexture(Texture2D* texture) {
    _texture = texture;
    _spriteFrame = nullptr;
}

void ParticleSystem::setSpriteFrame(SpriteFrame* frame) {
    _spriteFrame = frame;
    _texture = frame ? frame->getTexture() : nullptr;
}

// The generator is not seeded again, so a restarted system continues its random stream and does
// not replay its first run. Steps still waiting do no harm: new particles start counting after
// them.
void ParticleSystem::resetSystem() {
    _active = true;
    _elapsed = 0.f;
    _emitCounter = 0.f;
    _particles.clear();
}

// Also called by update() when the duration runs out. Clearing the counter discards the unspent
// fraction of a birth.
void ParticleSystem::stopSystem() {
    _active = false;
    _elapsed = _s.duration;
    _emitCounter = 0.f;
}

namespace {

// 31 bits of the generator onto [-1, 1].
float unit11(std::minstd_rand::result_type drawn) {
    // Maps the generator's lowest value to -1 and its highest to 1. The division is done in double
    // because a float cannot hold all 31 bits.
    const double v = static_cast<double>(drawn - std::minstd_rand::min()) /
                     static_cast<double>(std::minstd_rand::max() - std::minstd_rand::min());
    return static_cast<float>(v * 2.0 - 1.0);
}

// The generator's multiplier to the power k, modulo its modulus: a step of k
// draws in one multiplication.
uint64_t multiplierPower(int k) {
    // The power stays below 2^31 and the multiplier is 48271, so each product fits easily in 64
    // bits. For k = 0 the result is 1, for k = 2 it is 48271 * 48271 modulo 2147483647, or
    // 182605794.
    uint64_t power = 1;
    for (int i = 0; i < k; ++i) power = power * std::minstd_rand::multiplier % std::minstd_rand::modulus;
    return power;
}

}  // namespace

float ParticleSystem::random11(std::minstd_rand& random) { return unit11(random()); }

// Any draw added to or removed from makeParticle() must be counted here too, or the next
// particle's stream would start in the wrong place. The result runs from 17 (radius mode, both end
// values kept) to 19, which bounds the index into the power table of addParticle().
int ParticleSystem::drawsPerParticle() const {
    // Life, position (2), start and end colours (4 each), start size, spins (2),
    // angle; then the end size, and the draws of the mode.
    int draws = 15;
    if (_s.endSize != START_SIZE_EQUAL_TO_END_SIZE) ++draws;
    if (_s.mode == Mode::GRAVITY) return draws + 3;
    return draws + 2 + (_s.endRadius != START_RADIUS_EQUAL_TO_END_RADIUS ? 1 : 0);
}

// The emitter's origin in the space where the particle is to stay put: the world, the parent, or
// the emitter itself, where it is zero.
Vec2 ParticleSystem::birthPoint() const {
    switch (_s.positionType) {
        case PositionType::FREE: return convertToWorldSpace(Vec2());
        case PositionType::RELATIVE: return _position;
        case PositionType::GROUPED: break;
    }
    return Vec2();
}

// Brings the stored birth point back into the emitter's present space. If a FREE or RELATIVE
// emitter without rotation or scale has moved 30 to the right since the birth, that point now lies
// 30 to the left. The particle must already be made, as those from getParticles() are.
Vec2 ParticleSystem::getParticlePosition(const Particle& p) const {
    switch (_s.positionType) {
        case PositionType::FREE: return p.pos + convertToNodeSpace(p.startPos);
        case PositionType::RELATIVE: return p.pos + getParentToNodeTransform().apply(p.startPos);
        case PositionType::GROUPED: break;
    }
    return p.pos;
}

void ParticleSystem::addParticle(const Vec2& birth) {
    // What the game can see of a particle is its life (the count of living
    // particles, the end of the emitter); the rest is made when it is read,
    // from the same draws, and the stream moves on past them now.
    Particle p;
    // Copied before the life is drawn, so that makeParticle() starts with that same draw.
    p.birthRandom = _random;
    // The generator's state is the value it drew last; the stream moves on from
    // there as if the other draws had been made.
    const std::minstd_rand::result_type drawn = _random();
    // With a life of 2, a variance of 0.5 and a draw of -0.4 the particle lives 1.8 s. A negative
    // result becomes 0, and such a particle goes in the next update.
    p.timeToLive = std::max(0.f, _s.life + _s.lifeVar * unit11(drawn));
    // The life draw has already been made, so 19 draws per particle leave 18 to skip.
    const int skipped = drawsPerParticle() - 1;
    // Computed once, on the first birth, and then shared by all systems.
    static const uint64_t kPowers[] = {multiplierPower(0),  multiplierPower(1),  multiplierPower(2),  multiplierPower(3),
                                       multiplierPower(4),  multiplierPower(5),  multiplierPower(6),  multiplierPower(7),
                                       multiplierPower(8),  multiplierPower(9),  multiplierPower(10), multiplierPower(11),
                                       multiplierPower(12), multiplierPower(13), multiplierPower(14), multiplierPower(15),
                                       multiplierPower(16), multiplierPower(17), multiplierPower(18), multiplierPower(19),
                                       multiplierPower(20)};
    // Both factors are below 2^31, so the product fits in 64 bits. The modulus is prime and
    // neither factor is a multiple of it, so the remainder is never 0 and seed() takes it
    // unchanged as the new state.
    _random.seed(static_cast<std::minstd_rand::result_type>(uint64_t{drawn} * kPowers[skipped] % std::minstd_rand::modulus));
    p.startPos = birth;
    p.made = false;
    // Steps already waiting belong to frames before this birth; the particle begins with the next
    // one recorded.
    p.firstPendingStep = static_cast<uint32_t>(_pendingSteps.size());
    _particles.push_back(p);
}

void ParticleSystem::makeParticle(Particle& p) const {
    std::minstd_rand random = p.birthRandom;
    const auto draw = [&random] { return random11(random); };
    // Repeats the life draw to get the full life. p.timeToLive cannot be used for the rates below,
    // because update() may already have counted it down.
    const float ttl = std::max(0.f, _s.life + _s.lifeVar * draw());
    const auto perSecond = [ttl](float change) { return ttl > 0.f ? change / ttl : 0.f; };

    // The expressions of the emitter's first version, draw for draw (the order
    // in which a call's arguments draw is the compiler's).
    p.pos = Vec2(_s.sourcePosition.x + _s.posVar.x * draw(), _s.sourcePosition.y + _s.posVar.y * draw());

    const Color4F start(clamp01(_s.startColor.r + _s.startColorVar.r * draw()),
                        clamp01(_s.startColor.g + _s.startColorVar.g * draw()),
                        clamp01(_s.startColor.b + _s.startColorVar.b * draw()),
                        clamp01(_s.startColor.a + _s.startColorVar.a * draw()));
    const Color4F end(clamp01(_s.endColor.r + _s.endColorVar.r * draw()), clamp01(_s.endColor.g + _s.endColorVar.g * draw()),
                      clamp01(_s.endColor.b + _s.endColorVar.b * draw()), clamp01(_s.endColor.a + _s.endColorVar.a * draw()));
    p.color = start;
    p.deltaColor = Color4F(perSecond(end.r - start.r), perSecond(end.g - start.g), perSecond(end.b - start.b),
                           perSecond(end.a - start.a));

    p.size = std::max(0.f, _s.startSize + _s.startSizeVar * draw());
    // Without an end size no draw is made and deltaSize stays 0. Otherwise a start of 10 and an
    // end of 30 over 2 s give a change of 10 per second.
    if (_s.endSize != START_SIZE_EQUAL_TO_END_SIZE) {
        const float endSize = std::max(0.f, _s.endSize + _s.endSizeVar * draw());
        p.deltaSize = perSecond(endSize - p.size);
    }

    p.rotation = _s.startSpin + _s.startSpinVar * draw();
    const float endSpin = _s.endSpin + _s.endSpinVar * draw();
    p.deltaRotation = perSecond(endSpin - p.rotation);

    const float angle = toRadians(_s.angle + _s.angleVar * draw());
    if (_s.mode == Mode::GRAVITY) {
        const float speed = _s.speed + _s.speedVar * draw();
        p.dir = Vec2(std::cos(angle), std::sin(angle)) * speed;
        p.radialAccel = _s.radialAccel + _s.radialAccelVar * draw();
        p.tangentialAccel = _s.tangentialAccel + _s.tangentialAccelVar * draw();
    } else {
        p.radius = _s.startRadius + _s.startRadiusVar * draw();
        if (_s.endRadius != START_RADIUS_EQUAL_TO_END_RADIUS) {
            const float endRadius = _s.endRadius + _s.endRadiusVar * draw();
            p.deltaRadius = perSecond(endRadius - p.radius);
        }
        p.angle = angle;
        // Despite the field's name the value stored is in radians per second, to match p.angle:
        // 180 degrees become about 3.14.
        p.degreesPerSecond = toRadians(_s.rotatePerSecond + _s.rotatePerSecondVar * draw());
        // Replaces the position drawn at the top, so the position variance has no effect in radius
        // mode. Those two draws are still made, which keeps the count the same for both modes.
        p.pos = _s.sourcePosition + Vec2(std::cos(p.angle), std::sin(p.angle)) * p.radius;
    }
    p.made = true;
}

// Moves one particle by one frame step; its remaining life is left to update().
void ParticleSystem::updateParticle(Particle& p, float dt) const {
    if (_s.mode == Mode::GRAVITY) {
        Vec2 radial;
        const Vec2 fromSource = p.pos - _s.sourcePosition;
        const float distance = fromSource.length();
        // Exactly at the source there is no outward direction, so radial stays zero and neither
        // the radial nor the tangential acceleration acts.
        if (distance > 0.f) radial = fromSource / distance;
        // The outward direction turned by a quarter: (1, 0) becomes (0, 1).
        const Vec2 tangential = Vec2(-radial.y, radial.x) * p.tangentialAccel;
        const Vec2 acceleration = radial * p.radialAccel + tangential + _s.gravity;
        // Velocity changes before position, so the new velocity already counts in this step. With
        // only a gravity of (0, -100), a velocity of (50, 0) and dt 0.1, it becomes (50, -10) and
        // the particle moves by (5, -1). Because of this, merging several steps into one would
        // give a different path.
        p.dir = p.dir + acceleration * dt;
        p.pos = p.pos + p.dir * dt;
    } else {
        p.angle += p.degreesPerSecond * dt;
        p.radius += p.deltaRadius * dt;
        p.pos = _s.sourcePosition + Vec2(std::cos(p.angle), std::sin(p.angle)) * p.radius;
    }
    p.color = Color4F(clamp01(p.color.r + p.deltaColor.r * dt), clamp01(p.color.g + p.deltaColor.g * dt),
                      clamp01(p.color.b + p.deltaColor.b * dt), clamp01(p.color.a + p.deltaColor.a * dt));
    p.size = std::max(0.f, p.size + p.deltaSize * dt);
    p.rotation += p.deltaRotation * dt;
}

// Const for the sake of getParticles(), though it changes the mutable lists. Even with no step
// waiting it makes the particles that are only counted so far, which the setters need before they
// change a value.
void ParticleSystem::applyPendingSteps() const {
    const auto count = static_cast<uint32_t>(_pendingSteps.size());
    for (Particle& p : _particles) {
        if (!p.made) makeParticle(p);
        // With three steps waiting, a particle born after the second has firstPendingStep 2 and
        // takes only the third.
        for (uint32_t step = p.firstPendingStep; step < count; ++step) updateParticle(p, _pendingSteps[step]);
        // The list is emptied below, so the next step recorded will have index 0.
        p.firstPendingStep = 0;
    }
    _pendingSteps.clear();
}

void ParticleSystem::update(float dt) {
    // Living particles age first (and take this frame's step, see
    // applyPendingSteps); those born in this frame start fresh.
    if (!_particles.empty()) _pendingSteps.push_back(dt);
    // Survivors are moved forward over the dead in one pass, which keeps them in order of birth.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _particles.size(); ++i) {
        Particle& p = _particles[i];
        p.timeToLive -= dt;
        // The same tolerance as for actions: a life of 0.25 s ends in the 15th frame of 1/60 s.
        if (p.timeToLive <= kTimeEpsilon) continue;
        if (kept != i) _particles[kept] = p;
        ++kept;
    }
    _particles.resize(kept);
    // No one is left to take the steps. Particles born below then start at index 0.
    if (_particles.empty()) _pendingSteps.clear();
    // Runs before the births, so those of this frame are not made early. At 60 frames a second the
    // limit is reached after about one second without a look.
    if (_pendingSteps.size() >= kPendingStepLimit) applyPendingSteps();

    if (_active) {
        // The counter stands still while the system is full, so no births pile up during that
        // time.
        if (_s.emissionRate > 0.f && !isFull()) {
            const float interval = 1.f / _s.emissionRate;
            _emitCounter += dt;
            // Every particle of this frame is born at the same point.
            bool placed = false;
            Vec2 birth;
            // Time left over carries into the next frame. At 50 births per second the interval is
            // 0.02 s: a first frame of 1/60 s gives none, the second brings the counter to about
            // 0.033, gives one and leaves about 0.013.
            while (!isFull() && _emitCounter >= interval) {
                if (!placed) {
                    birth = birthPoint();
                    placed = true;
                }
                addParticle(birth);
                _emitCounter -= interval;
            }
        }
        _elapsed += dt;
        // A negative duration never ends. A duration of 0 still gets this one frame of emission,
        // because the check comes after the births.
        if (_s.duration >= 0.f && _elapsed + kTimeEpsilon >= _s.duration) stopSystem();
    }

    // Checked in the same update that stops the system or drops its last particle. An inactive,
    // empty system from a failed create() also qualifies on its first update.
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
