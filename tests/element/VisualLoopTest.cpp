// VisualLoop against the RepeatForever trees it stands for (a glow's pulse, a
// line special's arrow, a water ripple, a bomb's star): with random lengths, targets, starting
// looks and frame times (some longer than a round), frame by frame, the node's
// position, rotation, scale and opacity must be the same bits, and stopping
// and running the action again must pick up as the tree does.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "element/VisualLoop.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/CoreFixture.h"

using namespace engine;

namespace {

// Each round builds one random loop twice, as a tree of actions and as a VisualLoop, runs each on
// its own node of the same scene and compares the two nodes after each step. randomShape draws the
// figures once and returns two factories that capture them by value, so both forms play identical
// numbers. The tree factory takes a node because its CallFunc lambdas write to that node directly;
// the flat factory needs none. Both nodes must get the same starting look, and both actions must
// be running, before the first step.
struct Shape {
    std::function<Action*(Node*)> tree;
    std::function<Action*()> flat;
};

// The factories run after this function has returned, so they capture by value; a reference to
// these locals would dangle.
Shape randomShape(std::mt19937& random) {
    // Zero and 1e-6 give parts that are over within any frame that lets time pass, while 1/60
    // lasts just one ordinary frame, so part boundaries fall inside, at and between steps.
    const float lengths[] = {5.f / 12.f, 1.f / 60.f, 0.25f, 1.f / 6.f, 0.3f, 1e-6f, 0.f};
    std::uniform_int_distribution<int> pickLength(0, 6);
    // The range crosses zero, so scales may shrink through nothing and turn negative.
    std::uniform_real_distribution<float> pickValue(-2.f, 2.f);
    const float d = lengths[pickLength(random)];
    const float a = pickValue(random);
    const float b = pickValue(random);
    const Vec2 step(pickValue(random) * 8.f, pickValue(random) * 8.f);
    const Vec2 place(pickValue(random) * 60.f, pickValue(random) * 60.f);
    const auto opacity = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 255)(random));
    switch (std::uniform_int_distribution<int>(0, 3)(random)) {
        case 0:
            // A round takes 2d seconds: with d = 5/12 that is 25 frames up and 25 down at 60
            // frames a second. Fading to 255 and to 0 stands for FadeIn and FadeOut.
            return {[=](Node*) {
                        return RepeatForever::create(Sequence::create(Spawn::create(FadeIn::create(d), ScaleTo::create(d, a)),
                                                                      Spawn::create(FadeOut::create(d), ScaleTo::create(d, 1.f))));
                    },
                    [=] {
                        return VisualLoop::create({VisualLoop::together(d, {VisualLoop::fadeTo(255), VisualLoop::scaleTo(a)}),
                                                   VisualLoop::together(d, {VisualLoop::fadeTo(0), VisualLoop::scaleTo(1.f)})});
                    }};
        case 1:
            return {[=](Node* node) {
                        // This call closes the round, so the next MoveBy starts from place.
                        // Without it each round would add another step to the position. Only the
                        // first round starts from where the test put the node.
                        auto* back = CallFunc::create([node, place, opacity] {
                            node->setPosition(place);
                            node->setOpacity(opacity);
                        });
                        return RepeatForever::create(
                            Sequence::create(Spawn::create(MoveBy::create(d, step), FadeTo::create(d, 200)), back));
                    },
                    [=] {
                        // The null in the middle means the setting leaves the scale alone, just as
                        // the tree's call does. The other two addresses point at the lambda's own
                        // copies, which live as long as the Shape does.
                        return VisualLoop::create({VisualLoop::together(d, {VisualLoop::moveBy(step), VisualLoop::fadeTo(200)}),
                                                   VisualLoop::setting(&place, nullptr, &opacity)});
                    }};
        case 2: {
            const Vec2 scale(a, b);
            return {[=](Node* node) {
                        // Here the call opens the round instead of closing it, so even the first
                        // round ignores the node's starting position, scale and opacity.
                        auto* reset = CallFunc::create([node, place, scale, opacity] {
                            node->setPosition(place);
                            node->setScale(scale.x, scale.y);
                            node->setOpacity(opacity);
                        });
                        // The reset leaves the scale at (a, b) and this takes it to (b, a), so the
                        // two axes move in opposite directions and a mix-up between them would
                        // show.
                        return RepeatForever::create(Sequence::create(
                            reset, Spawn::create(ScaleTo::create(d, b, a), FadeTo::create(d, 77), MoveBy::create(d, step))));
                    },
                    [=] {
                        return VisualLoop::create(
                            {VisualLoop::setting(&place, &scale, &opacity),
                             VisualLoop::together(d, {VisualLoop::scaleTo(b, a), VisualLoop::fadeTo(77), VisualLoop::moveBy(step)})});
                    }};
        }
        default: {
            // A second length lets the two timed parts of a corner differ, so a boundary computed
            // from a single length would be caught.
            const float e = lengths[pickLength(random)];
            return {[=](Node* node) {
                        // Nine parts make one round, three for each corner. With place (60, -30)
                        // the corners lie at (0, 0), (60, -30) and (120, -60), and the scale
                        // restarts from a, a + 1 and a + 2. Nothing sets the rotation back, so
                        // each corner adds 90 - 33 = 57 degrees and a full round adds 171.
                        std::vector<FiniteTimeAction*> parts;
                        for (int corner = 0; corner < 3; ++corner) {
                            const Vec2 at = place * static_cast<float>(corner);
                            const float from = a + static_cast<float>(corner);
                            parts.push_back(CallFunc::create([node, at, from] {
                                node->setPosition(at);
                                node->setScale(from);
                            }));
                            parts.push_back(Spawn::create(FadeIn::create(d), RotateBy::create(d, 90.f), ScaleTo::create(d, b)));
                            parts.push_back(Spawn::create(FadeOut::create(e), RotateBy::create(e, -33.f), ScaleTo::create(e, from)));
                        }
                        return RepeatForever::create(Sequence::create(parts));
                    },
                    [=] {
                        std::vector<VisualLoop::Part> parts;
                        for (int corner = 0; corner < 3; ++corner) {
                            const Vec2 at = place * static_cast<float>(corner);
                            const float from = a + static_cast<float>(corner);
                            const Vec2 scale(from, from);
                            // Both locals end with this pass of the loop, before the loop action
                            // is created, so the part has to take their values during this call.
                            parts.push_back(VisualLoop::setting(&at, &scale, nullptr));
                            parts.push_back(VisualLoop::together(
                                d, {VisualLoop::fadeTo(255), VisualLoop::rotateBy(90.f), VisualLoop::scaleTo(b)}));
                            parts.push_back(VisualLoop::together(
                                e, {VisualLoop::fadeTo(0), VisualLoop::rotateBy(-33.f), VisualLoop::scaleTo(from)}));
                        }
                        return VisualLoop::create(std::move(parts));
                    }};
        }
    }
}

class VisualLoopTest : public enginetest::CoreTest {
protected:
    // Comparing bytes tells 0 from -0, which == does not, and accepts a NaN matched by the same
    // NaN, which == would refuse.
    static bool sameBits(float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; }

    static ::testing::AssertionResult alike(const Node* flat, const Node* reference, int frame) {
        if (flat->getOpacity() == reference->getOpacity() && sameBits(flat->getScaleX(), reference->getScaleX()) &&
            sameBits(flat->getScaleY(), reference->getScaleY()) && sameBits(flat->getRotation(), reference->getRotation()) &&
            sameBits(flat->getPosition().x, reference->getPosition().x) &&
            sameBits(flat->getPosition().y, reference->getPosition().y))
            return ::testing::AssertionSuccess();
        // Figures print with the stream's default precision, so two that read the same here can
        // still differ in their last bits. Scale y, rotation and position y are compared above but
        // not printed.
        return ::testing::AssertionFailure() << "frame " << frame << ": opacity " << int(flat->getOpacity()) << " against "
                                             << int(reference->getOpacity()) << ", scale " << flat->getScaleX()
                                             << " against " << reference->getScaleX() << ", x " << flat->getPosition().x
                                             << " against " << reference->getPosition().x;
    }
};

TEST_F(VisualLoopTest, PlaysEveryLoopAsTheActionTreeDoes) {
    // The fixed seed repeats the same rounds on each run with the same standard library, so the
    // round number in a failure is enough to find its shape again.
    std::mt19937 random(36);
    // The usual time takes its index modulo 4, so draws 4 and 5 fold back onto 1/60 and 1/30. The
    // long 0.7 and the empty 0 therefore come up only in the odd frames out.
    const float frameTimes[] = {1.f / 60.f, 1.f / 30.f, 0.0123f, 0.1f, 0.7f, 0.f};
    std::uniform_int_distribution<int> pickFrame(0, 5);
    std::uniform_real_distribution<float> pickScale(0.5f, 1.5f);
    std::uniform_int_distribution<int> pickOpacity(0, 255);
    for (int round = 0; round < 300; ++round) {
        const Shape shape = randomShape(random);
        Node* reference = addNode();
        Node* flat = addNode();
        const float startScale = pickScale(random);
        const auto startOpacity = static_cast<uint8_t>(pickOpacity(random));
        for (Node* node : {reference, flat}) {
            node->setScale(startScale);
            node->setOpacity(startOpacity);
            node->setPosition(Vec2(10.5f, -3.25f));
            node->setRotation(12.f);
        }
        // The held references keep both actions alive across the stop at frame 120, so the same
        // objects can be run again. The tree must run on the node it was built for, since its
        // calls write to that one.
        const RefPtr<Action> tree(shape.tree(reference));
        const RefPtr<Action> loop(shape.flat());
        reference->runAction(tree.get());
        flat->runAction(loop.get());
        // Mostly one frame time, now and then another.
        const float usual = frameTimes[pickFrame(random) % 4];
        for (int frame = 1; frame <= 240; ++frame) {
            // Shapes with a setting part lose this offset at their next setting; until then both
            // forms must carry it along.
            if (frame == 60)  // moved by someone else meanwhile: a move by keeps it
                for (Node* node : {reference, flat}) node->setPosition(node->getPosition() + Vec2(1.5f, -2.f));
            if (frame == 120) {
                // Stopped midway and run again: a fresh round from where the node is.
                reference->stopAction(tree.get());
                flat->stopAction(loop.get());
                reference->runAction(tree.get());
                flat->runAction(loop.get());
            }
            // Frames 17, 34 and so on up to 238 draw a fresh time. With 0.7 s and parts of 1/60 s,
            // a single step has to run through 21 whole rounds.
            director->step(frame % 17 == 0 ? frameTimes[pickFrame(random)] : usual);
            ASSERT_TRUE(alike(flat, reference, frame)) << "round " << round;
            // A loop never finishes by itself, and the restart at frame 120 must not leave a
            // second copy running.
            ASSERT_EQ(flat->getNumberOfRunningActions(), 1u);
        }
        // Removal also stops the actions, so later rounds step only their own two nodes.
        reference->removeFromParent();
        flat->removeFromParent();
    }
}

}  // namespace
