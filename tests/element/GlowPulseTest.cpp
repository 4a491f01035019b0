// GlowPulse against RepeatForever(Sequence(Spawn(FadeIn, ScaleTo), Spawn(FadeOut,
// ScaleTo back to 1))), the tree it stands for: with random lengths, scales,
// starting looks and frame times (some longer than a round), frame by frame,
// the node's opacity and scale must be the same bits, and stopping and running
// the action again must pick up as the tree does.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "element/GlowPulse.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/CoreFixture.h"

using namespace engine;

namespace {

class GlowPulseTest : public enginetest::CoreTest {
protected:
    static bool sameBits(float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; }

    static ::testing::AssertionResult alike(const Node* flat, const Node* reference, int frame) {
        if (flat->getOpacity() == reference->getOpacity() && sameBits(flat->getScaleX(), reference->getScaleX()) &&
            sameBits(flat->getScaleY(), reference->getScaleY()))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "frame " << frame << ": opacity " << int(flat->getOpacity()) << " against "
                                             << int(reference->getOpacity()) << ", scale " << flat->getScaleX()
                                             << " against " << reference->getScaleX();
    }
};

TEST_F(GlowPulseTest, PulsesAsTheActionTreeDoes) {
    std::mt19937 random(36);
    const float lengths[] = {5.f / 12.f, 1.f / 60.f, 0.25f, 1.f / 6.f, 0.3f, 1e-6f, 0.f};
    const float frameTimes[] = {1.f / 60.f, 1.f / 30.f, 0.0123f, 0.1f, 0.7f, 0.f};
    std::uniform_int_distribution<int> pickLength(0, 6);
    std::uniform_int_distribution<int> pickFrame(0, 5);
    std::uniform_real_distribution<float> pickScale(0.5f, 1.5f);
    std::uniform_int_distribution<int> pickOpacity(0, 255);
    for (int round = 0; round < 200; ++round) {
        const float seconds = lengths[pickLength(random)];
        const float scale = pickScale(random);
        Node* reference = addNode();
        Node* flat = addNode();
        const float startScale = pickScale(random);
        const auto startOpacity = static_cast<uint8_t>(pickOpacity(random));
        for (Node* node : {reference, flat}) {
            node->setScale(startScale);
            node->setOpacity(startOpacity);
        }
        const RefPtr<Action> treeHeld(RepeatForever::create(Sequence::create(Spawn::create(FadeIn::create(seconds), ScaleTo::create(seconds, scale)),
                                                            Spawn::create(FadeOut::create(seconds), ScaleTo::create(seconds, 1.f)))));
        const RefPtr<Action> pulseHeld(GlowPulse::create(seconds, scale));
        Action* tree = treeHeld.get();
        Action* pulse = pulseHeld.get();
        reference->runAction(tree);
        flat->runAction(pulse);
        // Mostly one frame time, now and then another.
        const float usual = frameTimes[pickFrame(random) % 4];
        for (int frame = 1; frame <= 240; ++frame) {
            if (frame == 120) {
                // Stopped mid-pulse and run again: a fresh round from where the node is.
                reference->stopAction(tree);
                flat->stopAction(pulse);
                reference->runAction(tree);
                flat->runAction(pulse);
            }
            director->step(frame % 17 == 0 ? frameTimes[pickFrame(random)] : usual);
            ASSERT_TRUE(alike(flat, reference, frame)) << "round " << round << ", " << seconds << " s to scale " << scale;
            ASSERT_EQ(flat->getNumberOfRunningActions(), 1u);
        }
        reference->removeFromParent();
        flat->removeFromParent();
    }
}

}  // namespace
