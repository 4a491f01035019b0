// How the layers of a cell look: ice and snow, eel houses, coral, snail
// trails, sea grass, pearl collectors, belts and their ends, portal mouths,
// doors, walls and the butterfly catcher.
#include <string>

#include "element/GameElement.h"
#include "element/VisualLoop.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/animation/Animate.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/SpriteFrameCache.h"

using engine::CallFunc;
using engine::DelayTime;
using engine::FadeTo;
using engine::MoveBy;
using engine::RepeatForever;
using engine::ScaleTo;
using engine::Sequence;
using engine::Spawn;
using engine::Sprite;
using engine::Vec2;

namespace {

// Half the node's own content size, which is the middle in the coordinates its children use. A
// node of zero size gives (0, 0).
Vec2 centreOf(const engine::Node* node) {
    return Vec2(node->getContentSize().width * 0.5f, node->getContentSize().height * 0.5f);
}

// Rotation of a belt or belt end by its direction (0 up, 1 right, 2 down, 3 left).
float beltRotation(int direction) {
    // The belt pictures point left when unturned, so direction 3 needs no rotation and direction 1
    // needs 180 degrees. The index is not checked here: callers must pass 0 to 3, which buildLayer
    // makes sure of before it builds a belt or a belt end.
    static constexpr float kDegrees[] = {90.f, 180.f, 270.f, 0.f};
    return kDegrees[direction];
}

// Names of the door halves inside the door's clipping node.
constexpr const char* kLeftHalf = "DoorLeft";
constexpr const char* kRightHalf = "DoorRight";

}  // namespace

// Chooses the look by element type, with the status picking the variant. A type not listed, or a
// status outside the range its case tests, returns the Visual as it was constructed. Only ice
// looks at animated. Looping motion that needs no outside trigger runs on the sprites at once,
// while visual.idle holds an action that is started again from outside.
GameElement::Visual GameElement::buildLayer(bool animated) {
    const int status = _elementStatus;
    Visual visual;
    switch (_elementType) {
        case IceBlock:
            if (status >= 0 && status <= 5) {
                // Picture numbers are one above the status: status 0 shows ice1 and status 5 shows
                // ice6.
                visual.body = frameSprite("game-map-ice" + std::to_string(status + 1) + ".png");
                // Ice loses stages as the status falls, so the stage before is status + 1, whose
                // picture is status + 2. At status 2 the body is ice3 and ice4 breaks away over
                // it. Status 5 is the thickest stage and has nothing before it.
                if (animated && status < 5) {
                    // The ice of the stage before breaks away over the new one.
                    const std::string previous = "game-map-ice" + std::to_string(status + 2);
                    Sprite* overlay = frameSprite(previous + ".png");
                    overlay->setPosition(centreOf(visual.body));
                    visual.body->addChild(overlay);
                    // RemoveSelf takes the overlay off once its frames have played, leaving just
                    // the new stage.
                    overlay->runAction(
                        Sequence::create(frameAnimation(previous, 6, 1.f / 24.f), engine::RemoveSelf::create()));
                }
            }
            break;
        case SnowBlock:
            visual.body = frameSprite("snowblock.png");
            break;
        case ElectricEelHouse:
            visual.body = frameSprite("silkworm0.png");
            break;
        case Coral:
            visual.body = frameSprite("game-map-coral.png");
            break;
        case SnailWay:
            visual.body = frameSprite(status == 1 ? "game-fish-conch-way-2.png" : "game-fish-conch-way-1.png");
            break;
        case SnailWayEnd:
            visual.body = frameSprite(status == 0 ? "game-fish-conch-way-mark1.png" : "game-fish-conch-way-mark2.png");
            visual.body->runAction(RepeatForever::create(engine::RotateBy::create(4.f, 360.f)));
            break;
        case SeaGrass:
            visual.body = frameSprite("game-map-wrack.png");
            break;
        case SeaGrassStack:
            return buildSeaGrassStack();
        case BlackPearlCollector:
            visual.body = frameSprite("game-map-black.png");
            break;
        case Conveyor:
            if (status >= 0 && status <= 3) {
                Sprite* belt = frameSprite("game-map-conveyor1.png");
                // The tag remembers which of the two pictures is showing, 0 for conveyor1 and 1
                // for conveyor2, so it has to start out matching the picture chosen above.
                belt->setTag(0);
                belt->setRotation(beltRotation(status));
                visual.body = belt;
                // Restarted for every belt step: the frame alternates.
                visual.idle = CallFunc::create([belt] {
                    // The first run finds tag 0 and changes to conveyor2 with tag 1, and the next
                    // run changes back. The belt is held by a plain pointer, so this action must
                    // not run once the belt is gone.
                    const bool second = belt->getTag() == 0;
                    belt->setTag(second ? 1 : 0);
                    belt->setSpriteFrame(second ? "game-map-conveyor2.png" : "game-map-conveyor1.png");
                });
                visual.restartable = true;
            }
            break;
        case ConveyorEnd:
            if (status >= 0 && status <= 3) return buildConveyorEnd();
            break;
        case Channel:
            if (status == 0 || status == 1) return buildChannel();
            break;
        case Door:
            if (status == 0 || status == 1) return buildDoor();
            break;
        case Line:
            if (status >= 0 && status <= 3) {
                // The rope lies at the middle of the bottom edge and the whole body is turned to
                // carry it to its side: status 2 leaves it at the bottom, status 0 turns it by 180
                // degrees to the top.
                static constexpr float kSide[] = {180.f, 270.f, 0.f, 90.f};
                Sprite* body = emptyBody(engine::Size(121.f, 121.f));
                Sprite* rope = frameSprite("game-map-rope.png");
                rope->setPosition(60.5f, 0.f);
                body->addChild(rope);
                body->setRotation(kSide[status]);
                visual.body = body;
            }
            break;
        case ButterflyCatcher:
            visual.body = loopBody("npc_bf2.csb", -1, -1, engine::Size(120.f, 110.f));
            break;
        default:
            break;
    }
    return visual;
}

// An empty body of the wrack's size carries two sprites, so that the blink can change one picture
// while the glow is shown and scaled on its own. The glow is added last and lies over the wrack.
GameElement::Visual GameElement::buildSeaGrassStack() {
    Visual visual;
    Sprite* wrack = frameSprite("game-fish-wrack1.png");
    Sprite* body = emptyBody(wrack->getContentSize());
    wrack->setPosition(centreOf(body));
    body->addChild(wrack);
    Sprite* glow = frameSprite("game-fish-wrack3.png");
    glow->setPosition(centreOf(body));
    glow->setVisible(false);
    body->addChild(glow);

    // The random wait of up to 1.25 s keeps stacks built together from blinking in unison. A round
    // then shows wrack2 for 0.125 s and wrack1 for 1.25 s.
    body->scheduleOnce(
        [wrack](float) {
            auto* blink = Sequence::create(
                CallFunc::create([wrack] { wrack->setSpriteFrame("game-fish-wrack2.png"); }), DelayTime::create(1.f / 8.f),
                CallFunc::create([wrack] { wrack->setSpriteFrame("game-fish-wrack1.png"); }), DelayTime::create(1.25f));
            wrack->runAction(RepeatForever::create(blink));
        },
        randomFloat(0.f, 1.25f), kAutoAnimateKey);

    // Restarted when the stack sits out an obstacle turn: the glow toggles.
    visual.idle = CallFunc::create([glow] {
        // The glow's visibility is the only record of the toggle, which is why it is hidden when
        // built: the first run then turns it on.
        if (!glow->isVisible()) {
            glow->setVisible(true);
            glow->runAction(RepeatForever::create(
                Sequence::create(ScaleTo::create(0.25f, 1.12f), ScaleTo::create(0.25f, 1.f))));
        } else {
            glow->setVisible(false);
            glow->stopAllActions();
            // The pulse can be stopped anywhere between 1 and 1.12, so the scale is put back for
            // the next time the glow is shown. This has to follow stopAllActions.
            glow->setScale(1.f);
        }
    });
    visual.restartable = true;
    visual.body = body;
    return visual;
}

GameElement::Visual GameElement::buildConveyorEnd() {
    Visual visual;
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("game-map-conveyor1.png");
    // The end takes the size of a plain belt picture, so both fill the same area. If that frame is
    // not in the cache the size is zero and the children sit at (0, 0).
    Sprite* body = emptyBody(frame ? frame->getOriginalSize() : engine::Size::ZERO);
    Sprite* ripple = frameSprite("game-map-conveyor3-2.png");
    ripple->setPosition(centreOf(body));
    body->addChild(ripple);
    Sprite* mouth = frameSprite("game-map-conveyor3-1.png");
    mouth->setPosition(centreOf(body));
    body->addChild(mouth);
    // The second part undoes the first: -2.5 and +2.5 cancel, and scale and opacity return to 1
    // and 255. Each round of 0.5 s therefore ends where it began and needs no setting part.
    ripple->runAction(VisualLoop::create(
        {VisualLoop::together(0.25f, {VisualLoop::moveBy(Vec2(-2.5f, 0.f)), VisualLoop::scaleTo(0.833f, 1.f), VisualLoop::fadeTo(51)}),
         VisualLoop::together(0.25f, {VisualLoop::moveBy(Vec2(2.5f, 0.f)), VisualLoop::scaleTo(1.f), VisualLoop::fadeTo(255)})}));
    // Turning the body turns the ripple's path with it: the shift along x points left at status 3
    // and up at status 0.
    body->setRotation(beltRotation(_elementStatus));
    visual.body = body;
    return visual;
}

GameElement::Visual GameElement::buildChannel() {
    Visual visual;
    Sprite* body = emptyBody(engine::Size(120.f, 120.f));
    const bool in = _elementStatus == static_cast<int>(ChannelType::In);
    const Vec2 centre = centreOf(body);

    struct Ripple {
        const char* frame;
        Vec2 small;  // the scale at the inner end of the ripple
        float delay;
    };
    // The delays are thirds of the 0.5 s round, so ripples of one picture follow each other
    // evenly. The two of the second picture keep time with the second and third of the first.
    static const Ripple kRipples[] = {
        {"game-map-channel1.png", Vec2(0.608f, 0.565f), 0.f},
        {"game-map-channel1.png", Vec2(0.608f, 0.565f), 1.f / 6.f},
        {"game-map-channel1.png", Vec2(0.608f, 0.565f), 2.f / 6.f},
        {"game-map-channel2.png", Vec2(0.33f, 0.33f), 1.f / 6.f},
        {"game-map-channel2.png", Vec2(0.33f, 0.33f), 2.f / 6.f},
    };
    for (const Ripple& r : kRipples) {
        Sprite* ripple = frameSprite(r.frame);
        ripple->setPosition(centre);
        // Hides the ripple during its delay; otherwise the last ones would stand at full size for
        // a third of a second before their first round.
        ripple->setOpacity(0);
        body->addChild(ripple);
        // An entry mouth draws the water in and down; an exit mouth pushes it out and up.
        const Vec2 fromScale = in ? Vec2(1.f, 1.f) : r.small;
        const Vec2 toScale = in ? r.small : Vec2(1.f, 1.f);
        const uint8_t fromOpacity = in ? 0 : 255;
        const uint8_t toOpacity = in ? 255 : 0;
        const Vec2 drift(0.f, in ? -5.f : 5.f);
        // The drift is never undone by a tween, so the setting part returns the ripple to the
        // centre each round; without it the ripple would creep 5 units further every time. The
        // setting copies the values, so pointing at locals is fine. The RefPtr, copied into the
        // callback, keeps the loop alive until it is run.
        engine::RefPtr<engine::ActionInterval> cycle(VisualLoop::create(
            {VisualLoop::setting(&centre, &fromScale, &fromOpacity),
             VisualLoop::together(0.5f, {VisualLoop::scaleTo(toScale.x, toScale.y), VisualLoop::fadeTo(toOpacity),
                                         VisualLoop::moveBy(drift)})}));
        // A VisualLoop advances in step and has duration 0, so it cannot play as a member of a
        // Sequence, which drives its members through update. The callback runs it as an action of
        // its own.
        ripple->runAction(Sequence::create(DelayTime::create(r.delay), CallFunc::create([ripple, cycle] {
                                               ripple->runAction(cycle.get());
                                           })));
    }
    visual.body = body;
    return visual;
}

GameElement::Visual GameElement::buildDoor() {
    Visual visual;
    Sprite* frame = frameSprite("game-map-door1.png");
    // The size must be settled before the clip is placed, since centreOf reads it.
    if (frame->getContentSize().width == 0.f || frame->getContentSize().height == 0.f)
        frame->setContentSize(engine::Size(120.f, 120.f));
    Sprite* stencil = frameSprite("game-map-door4.png");
    engine::ClippingNode* clip = engine::ClippingNode::create(stencil);
    clip->setAlphaThreshold(0.1f);
    clip->setPosition(centreOf(frame));
    // The negative order draws the halves behind the frame.
    frame->addChild(clip, -1);

    Sprite* left = frameSprite("game-map-door2.png");
    left->setName(kLeftHalf);
    clip->addChild(left);
    Sprite* right = frameSprite("game-map-door3.png");
    right->setName(kRightHalf);
    clip->addChild(right);
    // Where each half stands when the door is open.
    const Vec2 leftOpen(-left->getContentSize().width * 0.5f, 0.f);
    // A closed half stands at (0, 0) in the clip and an open one is shifted by half its own width:
    // a picture 60 wide moves by 30.
    const Vec2 rightOpen(right->getContentSize().width * 0.5f, 0.f);
    if (_elementStatus == 1) {
        left->setPosition(leftOpen);
        right->setPosition(rightOpen);
    }

    // Restarted every second obstacle turn: a closed door opens, an open one
    // closes, and the status follows.
    auto* swing = CallFunc::create([this, left, right, leftOpen, rightOpen] {
        const bool open = _elementStatus == 0;
        // The status changes as the swing starts, so it already names the new state during the
        // 0.25 s slide.
        _elementStatus = open ? 1 : 0;
        // Drops a slide still under way, so that two moves never pull at one half. The new move
        // starts from wherever the half stands.
        left->stopAllActions();
        right->stopAllActions();
        left->runAction(engine::MoveTo::create(0.25f, open ? leftOpen : Vec2::ZERO));
        right->runAction(engine::MoveTo::create(0.25f, open ? rightOpen : Vec2::ZERO));
    });
    visual.idle = Sequence::create(swing, DelayTime::create(1.f));
    visual.restartable = true;
    visual.body = frame;
    return visual;
}
