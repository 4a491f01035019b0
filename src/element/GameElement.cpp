// GameElement: state, rebuilding, idle playing, the multiplier badge and the
// element's life cycle.
#include "element/GameElement.h"

#include <algorithm>

#include "board/GameScene.h"
#include "engine/actions/ActionInterval.h"
#include "engine/animation/Animate.h"
#include "engine/animation/AnimationFile.h"
#include "engine/events/EventDispatcher.h"
#include "engine/nodes/Label.h"
#include "engine/scene/Director.h"
#include "engine/platform/Seams.h"
#include "services/CommonUtils.h"

namespace {

constexpr float kBlockSize = 120.f;

}  // namespace

GameElement* GameElement::create() { return engine::createWithInit<GameElement>(); }

GameElement::GameElement() {
    // Doors, sea-grass stacks and sleepers count their turns in the tag; a new
    // element has counted none.
    setTag(0);
    // The minimal-standard generator takes seeds in [1, 2^31 - 2].
    const uint32_t seed = engine::seams::readRandomDevice() % 2147483647u;
    _random.seed(seed == 0 ? 1u : seed);
}

GameElement::~GameElement() {
    // Children may outlive the element while their actions run; those actions
    // and timers call back into it, so they stop here.
    const std::vector<engine::Node*> children = getChildren();
    for (engine::Node* child : children) child->cleanup();
    _idleRun.reset();
    _idleAction.reset();
    _body.reset();
    for (const std::string& key : _frameAnimations) VeskoLibrary::CommonUtils::removeFSAnimate(key);
}

bool GameElement::init() { return Sprite::init(); }

// ---- kind and status ------------------------------------------------------------

void GameElement::setElement(ElementType type, int status) {
    _elementType = type;
    setElementStatus(status, false, 0);
}

engine::FiniteTimeAction* GameElement::setElementStatus(int status, bool animated, int kind) {
    _elementStatus = status;
    if (_body && _idleAction) _body->stopAction(_idleAction);
    if (_idleRun) {
        stopAction(_idleRun);
        _idleRun.reset();
    }
    // The badge goes with the other children; dropping the pointer first lets
    // it be destroyed with them.
    _badge.reset();
    removeAllChildren();
    setContentSize(engine::Size::ZERO);
    _body.reset();
    _idleAction.reset();
    _restartable = false;

    const Visual visual = buildVisual(animated);
    if (visual.body) {
        engine::Sprite* body = visual.body;
        if (body->getContentSize().width == 0.f || body->getContentSize().height == 0.f)
            body->setContentSize(engine::Size(kBlockSize, kBlockSize));
        setContentSize(body->getContentSize());
        body->setPosition(getContentSize().width * 0.5f, getContentSize().height * 0.5f);
        addChild(body);
        _body = body;
        _idleAction = visual.idle;
        _restartable = visual.restartable;
        if (animated && isFishType(_elementType)) playFishTransition(kind);
    }
    // The rebuild took the badge with the other children; a fish that may still
    // carry its multiplier shows it again, any other status drops it.
    if (isFishType(_elementType)) setMultiple(_multiple);
    return _idleAction.get();
}

GameElement::Visual GameElement::buildVisual(bool animated) {
    if (isFishType(_elementType)) return buildFish();
    switch (_elementType) {
        case IceBlock:
        case SnowBlock:
        case SnailWay:
        case SnailWayEnd:
        case SeaGrass:
        case SeaGrassStack:
        case BlackPearlCollector:
        case Conveyor:
        case ConveyorEnd:
        case Channel:
        case Door:
        case Line:
        case ButterflyCatcher:
        case ElectricEelHouse:
        case Coral:
            return buildLayer(animated);
        default:
            return buildCreature();
    }
}

// ---- idle action --------------------------------------------------------------------

void GameElement::starAnimation(bool restart) {
    if (!_body || !_idleAction) return;
    if (restart && _restartable) {
        if (_body->getNumberOfRunningActions() > 0) _body->stopAction(_idleAction);
        // A run still going is replaced, so the action never runs twice at once.
        if (_idleRun) stopAction(_idleRun);
        _idleRun = engine::TargetedAction::create(_body, _idleAction);
        runAction(_idleRun);
    } else if (!restart && !_restartable) {
        // A running idle animation, or anything else running, is never interrupted.
        if (_body->getNumberOfRunningActions() == 0 && getNumberOfRunningActions() == 0)
            _body->runAction(_idleAction);
    }
}

// ---- multiplier badge ----------------------------------------------------------------

void GameElement::setMultiple(int multiple) {
    if (!isFishType(_elementType)) return;
    _multiple = multiple;
    // The badge is only ever added here; one taken away by anyone else is no
    // longer the element's child and counts as gone.
    if (_badge && _badge->getParent() != this) _badge.reset();
    if (multiple > 0 && (_elementStatus == FishStatus::Plain || _elementStatus == FishStatus::ColoredRing)) {
        const std::string text = std::to_string(multiple + 1);
        if (!_badge) {
            // Text and size first, then the font: the badge is laid out once.
            engine::Label* badge = engine::Label::create();
            badge->setString(text);
            badge->setBMFontFilePath("word4.fnt", engine::Vec2::ZERO, 40.f);
            badge->setAnchorPoint(engine::Vec2(1.f, 0.5f));
            badge->setPosition(getContentSize().width * 0.93f, getContentSize().height * 0.18f);
            addChild(badge, 0, std::string(kMultipleMarkName));
            _badge = badge;
        }
        _badge->setString(text);
    } else {
        _multiple = 0;
        if (_badge) {
            engine::Label* badge = _badge.get();
            _badge.reset();
            badge->removeFromParent();
        }
    }
}

// ---- user object and life cycle ---------------------------------------------------------

void GameElement::detachUserObject() {
    engine::Ref* object = getUserObject();
    if (!object) return;
    engine::RefPtr<engine::Ref> keep(object);
    setUserObject(nullptr);
    if (auto* node = dynamic_cast<engine::Node*>(object)) node->removeFromParent();
}

void GameElement::removeFromParent() { removeFromParentAndCleanup(true); }

void GameElement::removeFromParentAndCleanup(bool cleanup) {
    detachUserObject();
    Sprite::removeFromParentAndCleanup(cleanup);
}

void GameElement::cleanup() {
    detachUserObject();
    Sprite::cleanup();
}

// ---- building blocks --------------------------------------------------------------------

engine::Sprite* GameElement::frameSprite(const std::string& frame) {
    return engine::Sprite::createWithSpriteFrameName(frame);
}

engine::Sprite* GameElement::emptyBody(engine::Size size) {
    engine::Sprite* body = engine::Sprite::create();
    body->setCascadeOpacityEnabled(true);
    if (size.width == 0.f || size.height == 0.f) size = engine::Size(kBlockSize, kBlockSize);
    body->setContentSize(size);
    return body;
}

engine::AnimationNode* GameElement::addFile(engine::Node* parent, const std::string& file) {
    engine::AnimationNode* animation = engine::AnimationFile::createNode(file);
    engine::Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(animation, true);
    animation->setCascadeOpacityEnabled(true);
    animation->setPosition(parent->getContentSize().width * 0.5f, parent->getContentSize().height * 0.5f);
    parent->addChild(animation);
    return animation;
}

void GameElement::playLoop(engine::AnimationNode* node, int first, int last) {
    engine::ActionTimeline* timeline = node->getTimeline();
    const int end = std::max(0, timeline->getDuration() - 1);
    if (first < 0) {
        first = 0;
        last = end;
    }
    first = std::min(first, end);
    last = std::clamp(last, first, end);
    timeline->gotoFrameAndPlay(first, last, randomInt(first, last), true);
}

engine::Sprite* GameElement::loopBody(const std::string& file, int first, int last, engine::Size size) {
    engine::Sprite* body = emptyBody(size);
    playLoop(addFile(body, file), first, last);
    return body;
}

engine::Animate* GameElement::frameAnimation(const std::string& name, int count, float delay) {
    std::string key;
    engine::Animate* animate = VeskoLibrary::CommonUtils::createFSAnimate(name, count, delay, false, &key);
    if (std::find(_frameAnimations.begin(), _frameAnimations.end(), key) == _frameAnimations.end())
        _frameAnimations.push_back(key);
    return animate;
}

int GameElement::randomInt(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(_random); }

float GameElement::randomFloat(float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(_random);
}

GameScene* GameElement::levelScene() const {
    for (engine::Node* node = getParent(); node; node = node->getParent())
        if (auto* scene = dynamic_cast<GameScene*>(node)) return scene;
    return nullptr;
}

const GameElement::FishFrames& GameElement::fishFrames(ElementType type) {
    // The colour letter in the frame and file names; purple and white carry
    // each other's letter. Other kinds have no letter.
    auto names = [](const std::string& letter) {
        return FishFrames{"target-" + letter + ".png", "weak-" + letter + ".png", "ice-" + letter + ".png",
                          "game_" + letter + "-l1.png", "game_" + letter + "-l2.png", {"base_" + letter + ".csb", 0}};
    };
    static const FishFrames kRed = names("r"), kGreen = names("g"), kBlue = names("b"), kYellow = names("y"),
                            kPurple = names("w"), kWhite = names("p"), kNone = names("");
    switch (type) {
        case FishRed: return kRed;
        case FishGreen: return kGreen;
        case FishBlue: return kBlue;
        case FishYellow: return kYellow;
        case FishPurple: return kPurple;
        case FishWhite: return kWhite;
        default: return kNone;
    }
}
