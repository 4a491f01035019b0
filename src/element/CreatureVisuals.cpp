// How the pieces other than fish look: hedgehogs, sharks, crabs, eels, shells,
// coral seeds, eggs, coins, snails, butterflies, pearls, venom, octopuses,
// jellyfish and the 2 x 2 fire stack.
#include <algorithm>
#include <string>

#include "element/GameElement.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/animation/Animate.h"
#include "engine/animation/AnimationNode.h"

using engine::CallFunc;
using engine::DelayTime;
using engine::FiniteTimeAction;
using engine::RotateTo;
using engine::Sequence;
using engine::Sprite;
using engine::Vec2;

namespace {

// Turns a non-fish element's kind and status into a Visual: a body sprite, plus an idle action for
// the kinds that act now and then. buildCreature switches on the kind and passes fire stacks to
// buildFireStack. The rebuild in setElementStatus attaches the body and keeps the idle action for
// starAnimation to run later. A status with no case leaves the body null, and the element then
// shows nothing. Looping files and the big fire animate by themselves and need no idle action.
constexpr float kUntilStopped = 4294967296.f;

// The first node of that name in the tree, depth first.
engine::Node* findNode(engine::Node* root, const std::string& name) {
    // The root's own name is not tested. A child is checked before its descendants, and null comes
    // back when nothing in the tree matches.
    for (engine::Node* child : root->getChildren()) {
        if (child->getName() == name) return child;
        if (engine::Node* found = findNode(child, name)) return found;
    }
    return nullptr;
}

// A jellyfish body showing the given face.
void showJellyFace(Sprite* body, const std::string& frame) {
    // The body itself is a bare container, so the search goes through the animation nodes under it
    // and must run after loopBody has added them. If no matching sprite is found, the face stays
    // as the file has it.
    for (engine::Node* child : body->getChildren())
        if (auto* face = dynamic_cast<Sprite*>(findNode(child, "Sprite_3"))) {
            face->setSpriteFrame(frame);
            return;
        }
}

}  // namespace

// Four steps of 1/12 s played twice make 2/3 s. Both rounds end at 0 degrees, so the piece is
// upright again when the action finishes.
FiniteTimeAction* GameElement::wobble() {
    constexpr float kStep = 1.f / 12.f;
    return engine::Repeat::create(Sequence::create(RotateTo::create(kStep, -5.f), RotateTo::create(kStep, 0.f),
                                                   RotateTo::create(kStep, 5.f), RotateTo::create(kStep, 0.f)),
                                  2);
}

GameElement::Visual GameElement::buildCreature() {
    const int status = _elementStatus;
    Visual visual;
    switch (_elementType) {
        case Hedgehog:
            if (status == 0) {
                visual.body = frameSprite("scarab_10.png");
                // Static because playFileOnce keeps a reference to it inside the action, which
                // runs long after this method has returned.
                static const OnceFile kPufferIdle{"npc_puffer1.csb", 40};
                visual.idle = playFileOnce(kPufferIdle);
            } else if (status == 1) {
                visual.body = loopBody("npc_puffer2.csb");
            } else if (status == 2) {
                visual.body = frameSprite("target-puffer.png");
            }
            break;
        case Shark:
            if (status == 0 || status == 1) visual.body = loopBody(status == 0 ? "npc_shark1.csb" : "npc_shark2.csb");
            break;
        case HermitCrab:
            if (status >= 0 && status <= 2)
                visual.body = loopBody("npc_crab" + std::to_string(status + 1) + ".csb");
            else if (status == 3)
                visual.body = frameSprite("target-crab.png");
            break;
        case ElectricEel:
            visual.body = loopBody("npc_eel1.csb");
            break;
        case Shell: {
            // Shells 1 to 3 breathe; a full shell (4 and above) stands still.
            visual.body = emptyBody();
            // The file number is capped at 4: status 0 loads npc_shell1.csb, status 3 loads
            // npc_shell4.csb, and status 7 loads npc_shell4.csb too. Status 3 loops that file,
            // while from 4 on it is held on frame 0.
            engine::AnimationNode* shell = addFile(visual.body, "npc_shell" + std::to_string(std::min(status + 1, 4)) + ".csb");
            if (status <= 3)
                playLoop(shell);
            else
                shell->getTimeline()->gotoFrameAndPause(0);
            break;
        }
        case CoralSeed: {
            visual.body = emptyBody();
            engine::AnimationNode* seed = addFile(visual.body, "npc_coral.csb");
            // Frames 0 to 30 are the resting loop; the part from frame 40 is kept for the idle
            // action below.
            playLoop(seed, 0, 30);
            // When the idle action starts, the timeline leaves its resting loop and plays from
            // frame 40. At the last frame the callback brings back the 0 to 30 loop and stops the
            // idle action, which would otherwise sit in its delay.
            auto* sprout = CallFunc::create([this, seed] {
                engine::ActionTimeline* timeline = seed->getTimeline();
                timeline->setLastFrameCallFunc([this, timeline] {
                    timeline->clearLastFrameCallFunc();
                    timeline->gotoFrameAndPlay(0, 30, true);
                    if (_body && _idleAction) _body->stopAction(_idleAction);
                });
                timeline->gotoFrameAndPlay(40);
            });
            // The long delay keeps the action counted as running on the body, so
            // starAnimation(false) cannot start a second sprout while the first is still playing.
            visual.idle = Sequence::create(sprout, DelayTime::create(kUntilStopped));
            break;
        }
        case TortoiseEgg:
            if (status == 0) {
                visual.body = frameSprite("brid10.png");
                visual.idle = wobble();
            } else if (status == 1) {
                visual.body = loopBody("npc_turtle2.csb");
            } else if (status == 2) {
                visual.body = frameSprite("target-turtle.png");
            }
            break;
        case Numismatics:
            visual.body = frameSprite("target-money.png");
            visual.idle = wobble();
            break;
        case Snail:
            if (status == 0 || status == 1) visual.body = loopBody(status == 0 ? "npc_snail.csb" : "npc_snail_super.csb");
            break;
        case FireStack:
            return buildFireStack();
        case Butterfly: {
            visual.body = emptyBody();
            engine::AnimationNode* butterfly = addFile(visual.body, "npc_bf3.csb");
            playLoop(butterfly, 0, 20);
            // Unlike the coral seed's, this idle action ends at once, so starAnimation can run it
            // again in mid-flight. The looping flag tells the two states apart: the rest loop over
            // frames 0 to 20 has it set, the flight over 20 to 60 does not. Without the test, a
            // second call would throw the flight back to frame 20.
            visual.idle = CallFunc::create([butterfly] {
                engine::ActionTimeline* timeline = butterfly->getTimeline();
                // A flight already under way plays to its end.
                if (!timeline->isLooping()) return;
                timeline->setLastFrameCallFunc([timeline] {
                    timeline->clearLastFrameCallFunc();
                    timeline->gotoFrameAndPlay(0, 20, true);
                });
                timeline->gotoFrameAndPlay(20, 60, false);
            });
            break;
        }
        case BlackPearl:
            visual.body = frameSprite("target-black.png");
            break;
        case Venom:
            // playLoop clamps this range to the file's length, so a shorter file loops over what
            // it has.
            visual.body = loopBody("npc_octopus3.csb", 0, 60);
            break;
        case Octopus:
            if (status == 0 || status == 1) visual.body = loopBody(status == 0 ? "npc_octopus1.csb" : "npc_octopus4.csb");
            break;
        case Jellyfish:
            visual.body = loopBody("npc_jellyfish3.csb");
            showJellyFace(visual.body, "ovnm1.png");
            break;
        case JellyfishPink:
            if (status == 0 || status == 1) {
                visual.body = loopBody("npc_jellyfish3.csb");
                showJellyFace(visual.body, status == 0 ? "ovnm21.png" : "ovnm2.png");
            }
            break;
        case JellyfishColor:
            if (status >= 0 && status <= 3) {
                visual.body = loopBody("npc_jellyfish3.csb");
                // Statuses 0 to 2 give ovnm31.png to ovnm33.png, and status 3 gives ovnm3.png
                // without a second digit.
                showJellyFace(visual.body, status <= 2 ? "ovnm3" + std::to_string(status + 1) + ".png" : "ovnm3.png");
            }
            break;
        default:
            break;
    }
    return visual;
}

GameElement::Visual GameElement::buildFireStack() {
    Visual visual;
    const int status = _elementStatus;
    if (status >= 1 && status <= 4) {
        // The four cell pieces: one frame, mirrored into the four corners.
        Sprite* piece = frameSprite("game-fish-fire1.png");
        // Status 1 is the frame as drawn, 2 is mirrored left to right, 3 top to bottom, and 4 both
        // ways.
        piece->setFlippedX(status == 2 || status == 4);
        piece->setFlippedY(status == 3 || status == 4);
        visual.body = piece;
        return visual;
    }
    // Any status outside 0 to 4 returns an empty Visual.
    if (status != 0) return visual;

    // The big piece standing over its 2 x 2 cells.
    Sprite* body = emptyBody(engine::Size(240.f, 240.f));
    const Vec2 centre(120.f, 120.f);

    Sprite* flame = frameSprite("game-fish-fire2_1.png");
    flame->setPosition(centre);
    body->addChild(flame);
    // Four frames of 1/8 s give a half-second cycle. frameAnimation also records the cache key,
    // which the element's destructor uses to release the animation.
    flame->runAction(engine::RepeatForever::create(frameAnimation("game-fish-fire2", 4, 1.f / 8.f)));

    Sprite* face = frameSprite("game-fish-fire4-1.png");
    face->setPosition(centre);
    body->addChild(face);
    Sprite* eyes[2];
    const float eyeX[2] = {0.345f, 0.613f};
    for (int i = 0; i < 2; ++i) {
        eyes[i] = frameSprite("game-fish-fire4-2.png");
        // Placed as fractions of the face's size and added to the face, so the eyes follow it: on
        // a face 200 wide they sit at x = 69 and 122.6.
        eyes[i]->setPosition(face->getContentSize().width * eyeX[i], face->getContentSize().height * 0.294f);
        face->addChild(eyes[i]);
    }

    Sprite* fire = frameSprite("game-fish-fire3_1.png");
    fire->setPosition(centre);
    body->addChild(fire);

    engine::Animate* burst = frameAnimation("game-fish-fire3", 4, 1.f / 8.f);
    // Puts the first fire frame back after each burst, so that frame is shown during the rest of
    // the round.
    burst->getAnimation()->setRestoreOriginalFrame(true);
    // Side is -1 or 1 and mirrors the curve for the left and right eye. The reversed path undoes
    // the move exactly, so the eyes do not drift however often the round repeats. Out, hold and
    // back take 3/8 + 1/8 + 3/8 = 7/8 s.
    auto eyePath = [](Sprite* eye, float side) {
        constexpr float kPath = 3.f / 8.f;
        engine::BezierConfig path{Vec2(0.f, 5.f), Vec2(side * 10.f, -5.f), Vec2(side * 10.f, 10.f)};
        engine::BezierBy* out = engine::BezierBy::create(kPath, path);
        return engine::TargetedAction::create(
            eye, Sequence::create(out, DelayTime::create(1.f / 8.f), out->reverse()));
    };
    // One round lasts 1/2 + 1/3 + 7/8 + 5/3 = 3.375 s. TargetedAction lets a single action on the
    // body drive the fire and both eyes in step.
    engine::ActionInterval* round = Sequence::create(
        engine::TargetedAction::create(fire, burst), DelayTime::create(1.f / 3.f),
        engine::Spawn::create(eyePath(eyes[0], -1.f), eyePath(eyes[1], 1.f)), DelayTime::create(5.f / 3.f));
    // A random start of up to 5/3 s keeps several stacks from moving in unison. The RefPtr holds
    // the action until the timer fires, since nothing else owns it before then.
    body->scheduleOnce(
        [body, round = engine::RefPtr<engine::ActionInterval>(round)](float) {
            body->runAction(engine::RepeatForever::create(round));
        },
        randomFloat(0.f, 5.f / 3.f), kAutoAnimateKey);
    visual.body = body;
    return visual;
}
