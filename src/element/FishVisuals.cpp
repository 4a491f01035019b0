// How the six fish kinds look in each status: plain, line and bomb specials
// with their glow, the colour bomb, sad, ringed, iced and electrified fish.
#include <random>

#include "board/GameScene.h"
#include "board/GameUtils.h"
#include "element/GameElement.h"
#include "element/VisualLoop.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/animation/AnimationFile.h"

using engine::CallFunc;
using engine::FadeIn;
using engine::FadeOut;
using engine::FiniteTimeAction;
using engine::RepeatForever;
using engine::RotateBy;
using engine::Sequence;
using engine::Spawn;
using engine::Sprite;
using engine::TargetedAction;
using engine::Vec2;

namespace {

// Seconds for one half of a pulse: a glow rises for about 0.417 s and falls for as long, so a full
// round takes about 0.833 s.
constexpr float kPulse = 5.f / 12.f;
// Long enough to outlast any play of an animation file; stopped when it ends.
constexpr float kUntilStopped = 4294967296.f;

Vec2 centreOf(const engine::Node* node) {
    return Vec2(node->getContentSize().width * 0.5f, node->getContentSize().height * 0.5f);
}

// Bodies whose children are placed from its size get the block size when their
// frame is missing, as the rebuild would give them anyway.
void fitBlock(Sprite* body) {
    // One zero side is enough to count as missing. Call this before placing children, since they
    // are positioned from the size it leaves.
    if (body->getContentSize().width == 0.f || body->getContentSize().height == 0.f)
        body->setContentSize(engine::Size(120.f, 120.f));
}

}  // namespace

GameElement::Visual GameElement::buildFish() {
    // The reference points into a static table, so the idle entry handed to playFileOnce outlives
    // this call.
    const FishFrames& frames = fishFrames(_elementType);
    const std::string& plain = frames.plain;
    Visual visual;
    switch (_elementStatus) {
        case FishStatus::Plain:
            visual.body = frameSprite(plain);
            visual.idle = playFileOnce(frames.idle);
            break;
        case FishStatus::RowLine:
        case FishStatus::ColumnLine:
            visual.body = frameSprite(plain);
            // Line fish set no idle action, so starAnimation does nothing for them; their movement
            // comes from the loops that the glow and arrows run themselves.
            addLineGlow(visual.body, frames.lineGlow, _elementStatus == FishStatus::ColumnLine);
            break;
        case FishStatus::ColorBomb:
            visual.body = loopBody("base_super.csb");
            break;
        case FishStatus::Bomb:
            visual.body = frameSprite(plain);
            addBombGlow(visual.body, frames.bombGlow);
            break;
        case FishStatus::Sad:
            visual.body = frameSprite(frames.sad);
            break;
        case FishStatus::ColoredRing:
            return buildRingFish();
        case FishStatus::Iced:
            visual.body = frameSprite(frames.iced);
            break;
        case FishStatus::Electrified: {
            visual.body = frameSprite(plain);
            // addFile centres the animation from the body's size, so the size has to be settled
            // first.
            fitBlock(visual.body);
            playLoop(addFile(visual.body, "npc_eel3.csb"), 0, 60);
            break;
        }
        default:
            // A status without a case of its own looks and idles like a plain fish.
            visual.body = frameSprite(plain);
            visual.idle = playFileOnce(frames.idle);
            break;
    }
    return visual;
}

// The returned action runs on the body, while the animation node is added to the element. Hiding
// the body therefore leaves the animation visible, and the endless-looking delay keeps the body's
// count of running actions above zero, so starAnimation(false) cannot start a second play over
// this one.
FiniteTimeAction* GameElement::playFileOnce(const OnceFile& once) {
    // Two pointers: small enough for the function wrapper to hold in place.
    auto* start = CallFunc::create([this, &once] {
        if (!_body) return;
        _body->setVisible(false);
        engine::AnimationNode* animation = engine::AnimationFile::createNode(once.file);
        animation->setCascadeOpacityEnabled(true);
        // setElementStatus gives the element its body's size and centres the body in it, so this
        // point is the body's centre too.
        animation->setPosition(centreOf(this));
        addChild(animation, -1);
        animation->getTimeline()->setLastFrameCallFunc([this, animation] {
            animation->getTimeline()->clearLastFrameCallFunc();
            animation->removeFromParent();
            if (_body) {
                _body->setVisible(true);
                // Ends the long delay. Without this the body would still count as busy and
                // starAnimation(false) would not play the idle again.
                if (_idleAction) _body->stopAction(_idleAction);
            }
        });
        animation->getTimeline()->gotoFrameAndPlay(once.startFrame);
    });
    return Sequence::create(start, engine::DelayTime::create(kUntilStopped));
}

// The glow sits at z -9, behind the body's own picture. It starts at opacity 0 and scale 1, the
// same values the loop ends on, so rounds join without a jump.
Sprite* GameElement::addGlow(Sprite* body, const std::string& frame) {
    Sprite* glow = frameSprite(frame);
    glow->setOpacity(0);
    glow->setPosition(centreOf(body));
    body->addChild(glow, -9);
    glow->runAction(VisualLoop::create({VisualLoop::together(kPulse, {VisualLoop::fadeTo(255), VisualLoop::scaleTo(1.02f)}),
                                        VisualLoop::together(kPulse, {VisualLoop::fadeTo(0), VisualLoop::scaleTo(1.f)})}));
    return glow;
}

// With a body of 120 x 120 and an arrow 40 wide, the horizontal arrows start at x 20 and x 100,
// both at y 60, and drift 8 units outwards while fading in.
void GameElement::addLineGlow(Sprite* body, const std::string& glow, bool vertical) {
    fitBlock(body);
    addGlow(body, glow);
    const engine::Size size = body->getContentSize();
    // Two arrows on opposite edges, each pointing and moving outwards.
    for (int side = 0; side < 2; ++side) {
        Sprite* arrow = frameSprite("game_arrows.png");
        arrow->setOpacity(0);
        const engine::Size own = arrow->getContentSize();
        Vec2 place;
        Vec2 step;
        if (!vertical) {
            arrow->setRotation(side == 0 ? 180.f : 0.f);
            place = Vec2(side == 0 ? own.width * 0.5f : size.width - own.width * 0.5f, size.height * 0.5f);
            step = Vec2(side == 0 ? -8.f : 8.f, 0.f);
        } else {
            arrow->setRotation(side == 0 ? 270.f : 90.f);
            // The arrow is turned by a quarter here, so its width runs vertically and still gives
            // the distance from the edge.
            place = Vec2(size.width * 0.5f, side == 0 ? size.height - own.width * 0.5f : own.width * 0.5f);
            step = Vec2(0.f, side == 0 ? 8.f : -8.f);
        }
        arrow->setPosition(place);
        body->addChild(arrow);
        const uint8_t clear = 0;
        // The move is relative, so each round ends by putting the arrow back at its place with
        // opacity 0; otherwise it would wander 8 units further every round.
        arrow->runAction(VisualLoop::create({VisualLoop::together(kPulse, {VisualLoop::moveBy(step), VisualLoop::fadeTo(255)}),
                                             VisualLoop::setting(&place, nullptr, &clear)}));
    }
}

// A single star visits four corners in turn. Each visit takes two pulses' halves, about 0.833 s,
// so the whole tour lasts about 3.33 s.
void GameElement::addBombGlow(Sprite* body, const std::string& glow) {
    fitBlock(body);
    addGlow(body, glow);
    const engine::Size size = body->getContentSize();
    Sprite* star = frameSprite("game_bomb-star.png");
    star->setOpacity(0);
    body->addChild(star);

    // x and y are fractions of the body's size; from and to are the star's scale when it is faded
    // out and when it is brightest. On a 120 x 120 body the first corner is (108, 108), growing
    // from 0.5 to 1.
    struct Corner {
        float x, y, from, to;
    };
    static constexpr Corner kCorners[] = {
        {0.9f, 0.9f, 0.5f, 1.f}, {0.1f, 0.1f, 0.33f, 0.66f}, {0.9f, 0.1f, 0.41f, 0.82f}, {0.1f, 0.9f, 0.33f, 0.66f}};
    std::vector<VisualLoop::Part> twinkle;
    for (const Corner& c : kCorners) {
        const Vec2 place(size.width * c.x, size.height * c.y);
        const Vec2 from(c.from, c.from);
        // The jump to the next corner happens at opacity 0, so it is not seen.
        twinkle.push_back(VisualLoop::setting(&place, &from, nullptr));
        twinkle.push_back(VisualLoop::together(
            kPulse, {VisualLoop::fadeTo(255), VisualLoop::rotateBy(90.f), VisualLoop::scaleTo(c.to)}));
        twinkle.push_back(VisualLoop::together(
            kPulse, {VisualLoop::fadeTo(0), VisualLoop::rotateBy(90.f), VisualLoop::scaleTo(c.from)}));
    }
    star->runAction(VisualLoop::create(std::move(twinkle)));
}

// Layers from back to front are the fish at z -2, the two rings at z -1 and the body's own frame.
// The rings turn steadily from the start; the idle action adds the colour change.
GameElement::Visual GameElement::buildRingFish() {
    Visual visual;
    Sprite* body = frameSprite("game-color1.png");
    fitBlock(body);
    const Vec2 centre = centreOf(body);

    Sprite* rings[2];
    // Seconds and degrees for each ring: one turn in 3 s, and one turn the other way in 4 s.
    const float turns[2][2] = {{3.f, 360.f}, {4.f, -360.f}};
    for (int i = 0; i < 2; ++i) {
        rings[i] = frameSprite("game-color2.png");
        rings[i]->setPosition(centre);
        rings[i]->setRotation(randomFloat(0.f, 360.f));
        body->addChild(rings[i], -1);
        rings[i]->runAction(RepeatForever::create(RotateBy::create(turns[i][0], turns[i][1])));
    }
    Sprite* fish = frameSprite(GameUtils::targetSpriteFrameName(_elementType));
    fish->setPosition(centre);
    fish->setScale(0.8f);
    body->addChild(fish, -2);

    // Restarted at each obstacle turn: the rings spin up while the fish takes a
    // new colour behind them.
    auto* recolour = CallFunc::create([this, fish] {
        // The kind changes in the middle of the action, about 0.167 s after a restart, without a
        // rebuild. Until then getElementType still gives the old colour.
        _elementType = pickRingColour();
        fish->setSpriteFrame(GameUtils::targetSpriteFrameName(_elementType));
    });
    constexpr float kSpin = 1.f / 3.f;
    constexpr float kFade = 1.f / 6.f;
    visual.body = body;
    // The action runs for the body, so TargetedAction directs each part to its own child. Fading
    // out and in takes 1/6 + 1/6 s, matching the 1/3 s spin, and the frame is swapped while the
    // fish is invisible.
    visual.idle = Spawn::create(
        TargetedAction::create(rings[0], RotateBy::create(kSpin, 720.f)),
        TargetedAction::create(rings[1], RotateBy::create(kSpin, -720.f)),
        TargetedAction::create(fish, Sequence::create(FadeOut::create(kFade), recolour, FadeIn::create(kFade))));
    // Makes starAnimation(true) the call that plays this action; starAnimation(false) passes it
    // over.
    visual.restartable = true;
    return visual;
}

// The draw advances the board's generator, not the element's own, so the number and order of calls
// affect later board draws. The present colour can be picked again.
ElementType GameElement::pickRingColour() {
    GameScene* scene = levelScene();
    // Outside a level (a preview, a test) there are no level colours to draw
    // from: the fish keeps its colour.
    if (!scene || scene->board.fishTypes.empty()) return _elementType;
    // Both bounds are inclusive: five colours give indices 0 to 4. An empty list would make the
    // range invalid, hence the check above.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(scene->board.fishTypes.size()) - 1);
    return scene->board.fishTypes[static_cast<std::size_t>(pick(scene->board.random))];
}
