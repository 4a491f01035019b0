// PlayAndRemove against TargetedAction(node, Sequence(action, RemoveSelf)), the
// tree it stands for (the fading form's action a Spawn of ScaleTo and FadeOut): with random effects and frame times, frame by frame, the
// node's position, scale and opacity must be the same bits, every call and the
// removal must come in the same frame, and the node must be kept alive until
// the action is gone.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "board/PlayAndRemove.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/CoreFixture.h"

using namespace engine;

namespace {

// An effect of one of the board's shapes, made twice alike (`seconds` >= 0:
// only a stay of that length, no action; `fadingTo` >= 0: a fade out while
// scaling to it over `seconds`).
struct Effect {
    // Builds a new action that reports to the given counter. It is called once for each of the two
    // nodes, so neither the action nor the count is shared.
    std::function<FiniteTimeAction*(int& calls)> make;
    float seconds = -1.f;
    float fadingTo = -1.f;
};

Effect randomEffect(std::mt19937& random) {
    // Holds the edge lengths too: zero, a millionth of a second that ends inside any frame used
    // here, and exactly one frame at 60 per second.
    const float lengths[] = {0.f, 1.f / 60.f, 1.f / 24.f, 0.20833333f, 0.33333334f, 0.125f, 0.3f, 1e-6f};
    std::uniform_int_distribution<int> pickLength(0, 7);
    std::uniform_int_distribution<int> pickShape(0, 6);
    // Drawn in separate statements, which fixes the order in which the generator is used.
    const float a = lengths[pickLength(random)];
    const float b = lengths[pickLength(random)];
    switch (pickShape(random)) {
        case 0: return {{}, a};
        case 1: return {[a](int&) { return Spawn::create(ScaleTo::create(a, 1.4f), FadeOut::create(a)); }};
        case 2: return {[a](int&) { return MoveBy::create(a, Vec2(13.7f, -91.1f)); }};
        case 3:
            // The inner callback refers to the caller's counter, so that counter must outlive the
            // action.
            return {[a, b](int& calls) {
                return Sequence::create(DelayTime::create(a), CallFunc::create([&calls] { ++calls; }),
                                        MoveTo::create(b, Vec2(-3.3f, 250.f)), FadeTo::create(b, 77));
            }};
        case 4: return {[](int& calls) { return CallFunc::create([&calls] { ++calls; }); }};
        // The end scale runs from 0 to about 1.33. A zero still counts as fading, because only a
        // negative value means no fade.
        case 5: return {{}, a, b * 4.f};
        default: return {[a, b](int&) { return Sequence::create(ScaleTo::create(a, 0.f), RotateBy::create(b, 95.f)); }};
    }
}

class PlayAndRemoveTest : public enginetest::CoreTest {
protected:
    // Stricter than ==, which takes 0 and -0 as equal; here any difference in the bits fails.
    static bool sameBits(float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; }

    ::testing::AssertionResult playsAlike(const Effect& effect, float frameTime) {
        // Each node gets a layer of its own, so the layer's number of running actions tells when
        // that one effect has ended.
        Node* referenceLayer = addNode();
        Node* flatLayer = addNode();
        // Held here: the removal takes them from their layers.
        const RefPtr<Node> referenceNode(Node::create());
        const RefPtr<Node> flatNode(Node::create());
        Node* reference = referenceNode.get();
        Node* flat = flatNode.get();
        for (Node* node : {reference, flat}) {
            // Starting values other than the defaults make a wrong start value or a lost relative
            // move show up.
            node->setPosition(Vec2(40.5f, 60.25f));
            node->setScale(0.8f);
        }
        referenceLayer->addChild(reference);
        flatLayer->addChild(flat);
        int referenceCalls = 0;
        int flatCalls = 0;
        FiniteTimeAction* played = nullptr;
        PlayAndRemove* flatEffect = nullptr;
        // Fading has to be tested first: such an effect also has seconds >= 0 and would otherwise
        // be played as a plain stay.
        if (effect.fadingTo >= 0.f) {
            played = Spawn::create(ScaleTo::create(effect.seconds, effect.fadingTo), FadeOut::create(effect.seconds));
            flatEffect = PlayAndRemove::createFading(flat, effect.seconds, effect.fadingTo);
        } else if (effect.seconds >= 0.f) {
            played = DelayTime::create(effect.seconds);
            flatEffect = PlayAndRemove::create(flat, effect.seconds);
        } else {
            played = effect.make(referenceCalls);
            flatEffect = PlayAndRemove::create(flat, effect.make(flatCalls));
        }
        // Both effects start before the first step, so they receive the same frames from the
        // beginning.
        referenceLayer->runAction(TargetedAction::create(reference, Sequence::create(played, RemoveSelf::create())));
        flatLayer->runAction(flatEffect);
        // The longest effect takes about 0.67 seconds, which is 55 frames at the shortest frame
        // time of 0.0123, so 200 frames are enough unless one never ends.
        for (int frame = 1; frame <= 200; ++frame) {
            director->step(frameTime);
            if (flatCalls != referenceCalls)
                return ::testing::AssertionFailure() << "frame " << frame << ": " << flatCalls << " calls against "
                                                     << referenceCalls;
            // The parents are different layers, so only whether there is one can be compared.
            if ((flat->getParent() == nullptr) != (reference->getParent() == nullptr))
                return ::testing::AssertionFailure() << "frame " << frame << ": removed in another frame";
            // Read after the removal as well, which works because the references above still hold
            // both nodes.
            if (!sameBits(flat->getPosition().x, reference->getPosition().x) ||
                !sameBits(flat->getPosition().y, reference->getPosition().y) ||
                !sameBits(flat->getScaleX(), reference->getScaleX()) || !sameBits(flat->getRotation(), reference->getRotation()) ||
                flat->getOpacity() != reference->getOpacity())
                return ::testing::AssertionFailure() << "frame " << frame << ": the node differs";
            const bool running = flatLayer->getNumberOfRunningActions() > 0;
            if (running != (referenceLayer->getNumberOfRunningActions() > 0))
                return ::testing::AssertionFailure() << "frame " << frame << ": one of them ended alone";
            // Both have ended in this frame and agree on their parents, so checking the flat node
            // covers the reference too.
            if (!running) return flat->getParent() == nullptr ? ::testing::AssertionSuccess()
                                                              : ::testing::AssertionFailure() << "never removed";
        }
        return ::testing::AssertionFailure() << "never ended";
    }
};

TEST_F(PlayAndRemoveTest, PlaysEveryRandomEffectAsTheActionTreeDoes) {
    // The fixed seed gives the same effects on each run, so a failing round can be repeated by its
    // number.
    std::mt19937 random(36);
    // At 0.1 seconds a frame is longer than several of the effects, which then start and end
    // within one step. Round 5 takes the entry at index 1, 1/30.
    const float frameTimes[] = {1.f / 60.f, 1.f / 30.f, 0.0123f, 0.1f};
    for (int round = 0; round < 300; ++round)
        ASSERT_TRUE(playsAlike(randomEffect(random), frameTimes[round % 4])) << "round " << round;
}

TEST_F(PlayAndRemoveTest, KeepsTheNodeAliveUntilItIsGone) {
    bool destroyed = false;
    Node* layer = addNode();
    Node* node = enginetest::TrackedNode::create(&destroyed);
    layer->addChild(node);
    layer->runAction(PlayAndRemove::create(node, 0.25f));
    // A stay of 0.25 seconds is 15 frames of 1/60, so after 14 of them the node must still be on
    // its layer.
    frames(14);
    ASSERT_NE(node->getParent(), nullptr);
    frames(1);
    EXPECT_EQ(layer->getChildrenCount(), 0u) << "removed in the 15th frame";
    EXPECT_EQ(layer->getNumberOfRunningActions(), 0u);
    // One more step without any time passing lets the last references go; the node only has to be
    // destroyed after it, not in the very frame of its removal.
    director->step(0.f);
    EXPECT_TRUE(destroyed);
}

}  // namespace
