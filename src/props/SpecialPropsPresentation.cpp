// The tools of each special prop and their animation on the level-start
// overlay. Every tool stands at the board centre; the returned action drives
// them (as targeted actions) and ends where the prop's effect comes in.
#include <cstdio>
#include <string>
#include <vector>

#include "board/GameScene.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/nodes/Sprite.h"
#include "services/CommonUtils.h"
#include "services/audio/VeskoAudioEngine.h"

namespace {

using engine::FiniteTimeAction;
using engine::Node;
using engine::Vec2;

// Two ticks of kFrameTime; shake() uses it for each quarter of a swing.
constexpr float kTwelfth = 1.f / 12.f;
constexpr float kFrameTime = 1.f / 24.f;

// The position is in the coordinates of the given layer, which may itself be a tool. An empty
// frame name gives a sprite with no picture yet, for nodes such as the torch flame that get one
// from frames().
Node* tool(Node* layer, const std::string& frame, const Vec2& at) {
    engine::Sprite* sprite = frame.empty() ? engine::Sprite::create() : engine::Sprite::createWithSpriteFrameName(frame);
    sprite->setPosition(at);
    layer->addChild(sprite);
    return sprite;
}

// A particle system from its file, scaled, not emitting; null when the file
// cannot be read.
engine::ParticleSystem* particles(Node* parent, const std::string& file, float scale, const Vec2& at, int z) {
    // The system is stopped before it joins the parent, so nothing is emitted until restart() runs
    // in the sequence. The scale set here is the size from which grow() starts.
    engine::ParticleSystem* system = engine::ParticleSystem::create(file);
    if (system == nullptr) return nullptr;
    system->setScale(scale);
    system->setPosition(at);
    system->stopSystem();
    parent->addChild(system, z);
    return system;
}

// Binds an action to its own node, so that one returned sequence can drive several tools whichever
// node runs it.
FiniteTimeAction* on(Node* node, FiniteTimeAction* action) { return engine::TargetedAction::create(node, action); }

FiniteTimeAction* call(const std::function<void()>& function) { return engine::CallFunc::create(function); }

// The name is copied into a string that the callback owns, because the sound plays later, when the
// sequence gets there.
FiniteTimeAction* sound(const char* name) {
    std::string effect = name;
    return call([effect] { VeskoAudioEngine::getInstance()->playEffect(effect, 1.f); });
}

// A null system still gives a valid action, one that does nothing, so the sequences need no test
// after particles(). The callback holds a reference because it runs long after this function has
// returned.
FiniteTimeAction* restart(engine::ParticleSystem* system) {
    engine::RefPtr<engine::ParticleSystem> ref = system;
    return call([ref] {
        if (ref) ref->resetSystem();
    });
}

// Grows the system to full size; nothing when it could not be made.
FiniteTimeAction* grow(engine::ParticleSystem* system, float duration) {
    // The delay takes as long as the growth would, so the timing stays the same without the
    // particle file.
    if (system == nullptr) return engine::DelayTime::create(duration);
    return on(system, engine::ScaleTo::create(duration, 1.f));
}

// Rotate to -a, 0, a, 0 degrees, a twelfth of a second each, twice.
FiniteTimeAction* shake(Node* node, float a) {
    // One round takes 4/12 s, so the whole shake takes 2/3 s. It ends at 0 degrees, and the steps
    // after it start from an upright tool.
    auto* once = engine::Sequence::create(engine::RotateTo::create(kTwelfth, -a), engine::RotateTo::create(kTwelfth, 0.f),
                                          engine::RotateTo::create(kTwelfth, a), engine::RotateTo::create(kTwelfth, 0.f));
    return on(node, engine::Repeat::create(once, 2));
}

// Plays name_1.png to name_count.png once at 24 frames a second, so 6 frames take 0.25 s. The
// sprite frames must already be in the cache.
FiniteTimeAction* frames(Node* node, const std::string& name, int count) {
    return on(node, VeskoLibrary::CommonUtils::createFSAnimate(name, count, kFrameTime, false));
}

// A tool that sprays: it travels out and back while its particles grow.
FiniteTimeAction* spray(Node* can, engine::ParticleSystem* system, const Vec2& travel, const char* effect) {
    // The spawn lasts as long as its longer part, 0.5 s, and the way back takes another 0.5 s, so
    // the spray takes 1 s. The second move negates the first, which brings the can back to its
    // start. The particles belong to the layer and don't travel with the can.
    return engine::Sequence::create(
        sound(effect), restart(system),
        engine::Spawn::create(on(can, engine::MoveBy::create(0.5f, travel)), grow(system, 0.25f)),
        on(can, engine::MoveBy::create(0.5f, Vec2(-travel.x, -travel.y))));
}

}  // namespace

// The tools are created and added to the layer during this call, but apart from the pump in the
// Sucker case they stay still until the caller runs the returned action. Tools added later are
// drawn over earlier ones of the same z. No node is removed here, so they stay on the layer after
// the action ends. Case names and pictures don't always match: Hammer shows game-watering.png,
// while game-hammer.png belongs to Defibrillator.
FiniteTimeAction* GameScene::specialPropPresentation(PropsType type, Node* layer, const Vec2& centre) {
    switch (type) {
        case PropsType::Defibrillator: {
            // Added before the hammer so that it lies under it, and hidden until the blow lands.
            Node* light = tool(layer, "game-hammer-light.png", centre);
            light->setScale(0.3f);
            light->setVisible(false);
            Node* hammer = tool(layer, "game-hammer.png", centre + Vec2(52.f, 27.f));
            // The hammer swings to the centre in 5/24 s and vanishes as the light appears; the
            // light then grows from 0.3 to 6 in 10/24 s, for 5/8 s in all.
            return engine::Sequence::create(
                on(hammer, engine::Spawn::create(engine::RotateBy::create(5.f / 24.f, -30.f),
                                                 engine::MoveTo::create(5.f / 24.f, centre))),
                on(hammer, engine::Hide::create()), sound("sp_hammer"), on(light, engine::Show::create()),
                on(light, engine::ScaleTo::create(5.f / 12.f, 6.f)), on(light, engine::Hide::create()));
        }
        case PropsType::Sonar: {
            Node* cleaner = tool(layer, "game-cleaner.png", centre);
            // The z of -1 puts the particles behind the cleaner; the other cases pass 1 to have
            // them in front.
            engine::ParticleSystem* sonar = particles(layer, "sonar_p.plist", 0.6f, centre, -1);
            // The particles start when the cleaner is at its largest, after 5/24 s; it shrinks
            // back over the next 15/24 s.
            return engine::Sequence::create(sound("sp_cleaner"), on(cleaner, engine::ScaleTo::create(5.f / 24.f, 1.4f)),
                                            restart(sonar), on(cleaner, engine::ScaleTo::create(5.f / 8.f, 1.f)));
        }
        case PropsType::Depressant: {
            Node* bottle = tool(layer, "game-antidote.png", centre);
            // With the anchor at the bottom the squash presses the bottle down onto its base
            // instead of shrinking it around its middle.
            bottle->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_BOTTOM);
            const engine::Size size = bottle->getContentSize();
            // The cap is a child of the bottle, placed at its top middle in bottle coordinates, so
            // it follows the squash without an action of its own.
            Node* cap = tool(bottle, "game-antidote1.png", Vec2(size.width / 2, size.height));
            engine::ParticleSystem* drops = particles(layer, "antidote_p.plist", 0.6f, centre, 1);
            // Squash 5/24 s, spring back 1/24 s, cap off 4/24 s, then a wait of 15/24 s that
            // leaves the drops time to show before the action ends: 25/24 s in all.
            return engine::Sequence::create(
                sound("sp_depressant"), on(bottle, engine::ScaleTo::create(5.f / 24.f, 1.1f, 0.8f)),
                on(bottle, engine::ScaleTo::create(1.f / 24.f, 1.f)), restart(drops),
                on(cap, engine::Spawn::create(engine::RotateTo::create(1.f / 6.f, 45.f),
                                              engine::MoveBy::create(1.f / 6.f, Vec2(30.f, 15.f)),
                                              engine::FadeOut::create(1.f / 6.f))),
                engine::DelayTime::create(5.f / 8.f));
        }
        case PropsType::Torch: {
            Node* torch = tool(layer, "game-fire1.png", centre);
            Node* flame = tool(layer, "", centre);
            engine::RefPtr<Node> torchRef = torch;
            return engine::Sequence::create(shake(torch, 6.f), sound("sp_torch"), call([torchRef] {
                                                // The cast holds because tool() creates nothing but
                                                // sprites. The new picture, game-fire2.png, is a
                                                // separate frame from game-fire2_1.png to
                                                // game-fire2_5.png, which the flame plays over it.
                                                static_cast<engine::Sprite*>(torchRef.get())->setSpriteFrame("game-fire2.png");
                                            }),
                                            frames(flame, "game-fire2", 5));
        }
        case PropsType::Hammer: {
            Node* can = tool(layer, "game-watering.png", centre);
            engine::ParticleSystem* water = particles(layer, "hammer_p.plist", 0.2f, centre, 1);
            return spray(can, water, Vec2(-60.f, -30.f), "sp_watering");
        }
        case PropsType::Incubator: {
            // Added before the incubator so that it shines from behind; it appears only after the
            // shake and the change of picture.
            Node* light = tool(layer, "game-incubator2-light.png", centre);
            light->setOpacity(77);
            light->setVisible(false);
            Node* incubator = tool(layer, "game-incubator1.png", centre);
            engine::RefPtr<Node> incubatorRef = incubator;
            return engine::Sequence::create(shake(incubator, 6.f), sound("sp_incubator"), call([incubatorRef] {
                                                static_cast<engine::Sprite*>(incubatorRef.get())
                                                    ->setSpriteFrame("game-incubator2.png");
                                            }),
                                            on(light, engine::Show::create()));
        }
        case PropsType::Shovel: {
            Node* shovel = tool(layer, "game-shovel.png", centre);
            // The steps are gathered in a vector because the loop makes them; the sound starts
            // with the first one.
            std::vector<FiniteTimeAction*> steps{sound("sp_shovel")};
            // Seven relative steps add up to 35 degrees and a shift of (-42, -56) in 7/24 s.
            for (int i = 0; i < 7; ++i) {
                steps.push_back(on(shovel, engine::Spawn::create(engine::RotateBy::create(kFrameTime, 5.f),
                                                                 engine::MoveBy::create(kFrameTime, Vec2(-6.f, -8.f)))));
            }
            // The eighth step uses absolute targets, so the shovel lands exactly on the centre,
            // upright, whatever the relative steps added up to.
            steps.push_back(on(shovel, engine::Spawn::create(engine::RotateTo::create(kFrameTime, 0.f),
                                                             engine::MoveTo::create(kFrameTime, centre))));
            return engine::Sequence::create(steps);
        }
        case PropsType::Somnifacient: {
            // A plain parent for both halves, so that one shake turns them together; afterwards
            // each half turns on its own, in opposite directions. The dust is on the layer and
            // doesn't shake.
            Node* pill = Node::create();
            pill->setPosition(centre);
            layer->addChild(pill);
            Node* left = tool(pill, "game-pill-1.png", Vec2::ZERO);
            Node* right = tool(pill, "game-pill-2.png", Vec2::ZERO);
            Node* dust = tool(layer, "", centre);
            return engine::Sequence::create(
                shake(pill, 8.f), sound("sp_somnifacient"),
                engine::Spawn::create(on(left, engine::RotateBy::create(0.25f, 30.f)),
                                      on(right, engine::RotateBy::create(0.25f, -30.f)), frames(dust, "game-pill", 5)));
        }
        case PropsType::Spongia: {
            Node* can = tool(layer, "game-insecticide.png", centre);
            engine::ParticleSystem* mist = particles(layer, "spongia_p.plist", 0.1f, centre, 1);
            return spray(can, mist, Vec2(60.f, -30.f), "sp_insecticide");
        }
        case PropsType::Psychedelic: {
            Node* shell = tool(layer, "game-psychedelic.png", centre);
            const float step = 5.f / 24.f;
            // Two pulses of 5/12 s each, with the fade laid over the last shrink so that the shell
            // is gone when the action ends. The inner sequence is bound to the shell as a whole,
            // so its steps need no on().
            return engine::Sequence::create(
                sound("sp_psychedelic"),
                on(shell, engine::Sequence::create(
                              engine::ScaleTo::create(step, 1.2f), engine::ScaleTo::create(step, 1.f),
                              engine::ScaleTo::create(step, 1.2f),
                              engine::Spawn::create(engine::ScaleTo::create(step, 1.f), engine::FadeOut::create(step)))));
        }
        case PropsType::Sucker: {
            Node* sucker = Node::create();
            sucker->setPosition(centre);
            layer->addChild(sucker);
            Node* pump = tool(sucker, "game-sucker1_1.png", Vec2::ZERO);
            // Runs directly on the pump from the moment of this call, looping every 6/24 s. It
            // can't be part of the returned sequence, which would then never end.
            pump->runAction(engine::RepeatForever::create(
                VeskoLibrary::CommonUtils::createFSAnimate("game-sucker1", 6, kFrameTime, false)));
            Node* tube = tool(sucker, "game-sucker2.png", Vec2::ZERO);
            // The worm waits hidden at the lower left, on the layer rather than on the sucker, so
            // the shake leaves it alone.
            Node* worm = tool(layer, "worm5.png", centre + Vec2(-120.f, -90.f));
            worm->setVisible(false);
            // After the 2/3 s shake the worm is drawn in for 1/6 s, then shrinks to nothing in
            // 0.25 s, exactly as long as the six tube frames.
            return engine::Sequence::create(
                shake(sucker, 6.f), on(worm, engine::Show::create()),
                on(worm, engine::MoveTo::create(1.f / 6.f, centre + Vec2(-40.f, -40.f))), sound("sp_sucker"),
                engine::Spawn::create(frames(tube, "game-sucker2", 6), on(worm, engine::ScaleTo::create(0.25f, 0.f))));
        }
        case PropsType::Weeder: {
            Node* grass = tool(layer, "game-weeder3.png", centre);
            // No action touches this middle piece, so its pointer isn't kept; it must be added
            // between the grass and the glow to be drawn between them.
            tool(layer, "game-weeder1.png", centre);
            Node* glow = tool(layer, "game-weeder2.png", centre);
            glow->setOpacity(127);
            return engine::Sequence::create(sound("sp_weeder"),
                                            engine::Spawn::create(on(glow, engine::ScaleTo::create(1.f / 6.f, 4.f)),
                                                                  on(grass, engine::ScaleTo::create(1.f / 8.f, 0.f))));
        }
        // An action of no length, so the caller gets something to run for other types too.
        default: return engine::DelayTime::create(0.f);
    }
}
