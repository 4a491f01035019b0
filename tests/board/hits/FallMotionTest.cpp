// FallMotion against the tree of engine actions it stands for (a Sequence of a
// Spawn of one TargetedAction per piece, each a Sequence of its steps, then the
// end call): on random falls, frame by frame, every piece's position, scale and
// visibility must be the same bits, and every call must come in the same frame.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/FallMotion.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/CoreFixture.h"

using namespace engine;

namespace {

// Both referenceTree and motion are built from the same list of these, so the two sides play one
// fall. The kind decides which fields count: Move reads duration and value, Scale reads duration
// and takes the new scale from value.x, Wait reads duration alone, and Hide, Show and Land read
// neither.
struct Step {
    enum class Kind { Move, Hide, Show, Wait, Scale, Land };
    Kind kind;
    float duration = 0.f;
    Vec2 value;
};
using Script = std::vector<Step>;

// The float nearest to 1/12 s, which is five frames at 1/60 s.
constexpr float kOneCell = 0.083333336f;

// A fall as the board makes them (cell moves, portal jumps, new pieces that
// wait and grow), with now and then a step of another length or none at all.
std::vector<Script> randomFall(std::mt19937& random) {
    // Zero pieces is in the range, so some random falls are empty; referenceTree has a branch for
    // that.
    std::uniform_int_distribution<int> pieces(0, 12);
    std::uniform_int_distribution<int> steps(1, 9);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_real_distribution<float> coordinate(-400.f, 400.f);
    // Holds zero, steps shorter than a frame and lengths that don't fall on a frame's end. pickOdd
    // draws an index into this array, so its upper bound must stay one less than the number of
    // entries.
    const float odd[] = {0.f, 1.f / 24.f, 0.05f, 0.3f, 1.f / 60.f, 2 * kOneCell, 1e-6f};
    std::uniform_int_distribution<int> pickOdd(0, 6);
    std::vector<Script> fall(static_cast<std::size_t>(pieces(random)));
    for (Script& script : fall) {
        const int count = steps(random);
        for (int i = 0; i < count; ++i) {
            // Of the ten equally likely values, 0 to 5 give a move of one cell, 6 a portal jump, 7
            // and 8 a wait followed by growing, and 9 a move of an odd length.
            const int k = kind(random);
            const Vec2 to(coordinate(random), coordinate(random));
            const float length = k == 9 ? odd[pickOdd(random)] : kOneCell;
            if (k < 6 || k == 9) {
                script.push_back({Step::Kind::Move, length, to});
            } else if (k == 6) {
                // The jump is an ordinary timed move made while the piece is hidden, so its
                // positions are compared on the way as well.
                script.push_back({Step::Kind::Hide, 0.f, Vec2()});
                script.push_back({Step::Kind::Move, kOneCell, to});
                script.push_back({Step::Kind::Show, 0.f, Vec2()});
            } else {
                // For k = 7 the wait is 0 s and the scale goes to 0.8; for k = 8 the wait is two
                // cells' time, about 0.167 s, and the scale goes to 1.
                script.push_back({Step::Kind::Wait, static_cast<float>(k - 7) * kOneCell * 2.f, Vec2()});
                script.push_back({Step::Kind::Scale, kOneCell, Vec2(k == 8 ? 1.f : 0.8f, 0.f)});
            }
        }
        // Land closes each script, so a piece adds one to the landing count, and after at least
        // one other step.
        script.push_back({Step::Kind::Land, 0.f, Vec2()});
    }
    return fall;
}

class FallMotionTest : public enginetest::CoreTest {
protected:
    // Nodes starting where the board would put them: a position, and for a
    // new piece no size yet.
    std::vector<Node*> makePieces(Node* layer, const std::vector<Script>& fall) {
        std::vector<Node*> pieces;
        for (std::size_t i = 0; i < fall.size(); ++i) {
            Node* piece = Node::create();
            // The start depends on the index alone, so two calls with one fall give bitwise equal
            // starts. Piece 2, for example, starts at (74.5, 99.5).
            piece->setPosition(Vec2(static_cast<float>(i) * 37.25f, 101.5f - static_cast<float>(i)));
            if (fall[i].size() > 1 && fall[i].front().kind == Step::Kind::Wait) piece->setScale(0.f);
            layer->addChild(piece);
            pieces.push_back(piece);
        }
        return pieces;
    }

    // Each script is wrapped with its own piece as target, which lets one action run on the layer
    // drive them all. pieces must have an entry for each script of the fall.
    FiniteTimeAction* referenceTree(const std::vector<Script>& fall, const std::vector<Node*>& pieces) {
        std::vector<FiniteTimeAction*> scripts;
        for (std::size_t i = 0; i < fall.size(); ++i) {
            std::vector<FiniteTimeAction*> actions;
            for (const Step& step : fall[i]) {
                switch (step.kind) {
                    case Step::Kind::Move: actions.push_back(MoveTo::create(step.duration, step.value)); break;
                    case Step::Kind::Hide: actions.push_back(Hide::create()); break;
                    case Step::Kind::Show: actions.push_back(Show::create()); break;
                    case Step::Kind::Wait: actions.push_back(DelayTime::create(step.duration)); break;
                    case Step::Kind::Scale: actions.push_back(ScaleTo::create(step.duration, step.value.x)); break;
                    case Step::Kind::Land: actions.push_back(CallFunc::create([this] { ++referenceLandings; })); break;
                }
            }
            scripts.push_back(TargetedAction::create(pieces[i], Sequence::create(actions)));
        }
        // An empty fall leaves nothing to spawn, so a delay of zero takes its place and the end
        // call still has something to follow.
        FiniteTimeAction* all = scripts.empty() ? static_cast<FiniteTimeAction*>(DelayTime::create(0.f))
                                                : static_cast<FiniteTimeAction*>(Spawn::create(scripts));
        // The lambda reads the member frame when it is called, not when the tree is built, so it
        // records the frame in which the fall ended.
        return Sequence::create(all, CallFunc::create([this] { referenceEnd = frame; }));
    }

    // The step calls name no piece: they belong to the piece added last, so addPiece has to come
    // before that piece's steps.
    FallMotion* motion(const std::vector<Script>& fall, const std::vector<Node*>& pieces) {
        FallMotion* motion = FallMotion::create([this] { ++motionLandings; }, [this] { motionEnd = frame; });
        for (std::size_t i = 0; i < fall.size(); ++i) {
            motion->addPiece(pieces[i]);
            for (const Step& step : fall[i]) {
                switch (step.kind) {
                    case Step::Kind::Move: motion->moveTo(step.duration, step.value); break;
                    case Step::Kind::Hide: motion->hide(); break;
                    case Step::Kind::Show: motion->show(); break;
                    case Step::Kind::Wait: motion->wait(step.duration); break;
                    case Step::Kind::Scale: motion->scaleTo(step.duration, step.value.x); break;
                    case Step::Kind::Land: motion->land(); break;
                }
            }
        }
        return motion;
    }

    // Stricter than ==, which takes 0.f and -0.f for equal.
    static bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    // Plays one fall both ways with the given frame times (repeated), pushing
    // a piece aside now and then as another action might; false at the first
    // difference.
    ::testing::AssertionResult playsAlike(const std::vector<Script>& fall, const std::vector<float>& frameTimes) {
        // A layer for each side keeps their running actions apart, so they can be counted
        // separately below.
        Node* referenceLayer = addNode();
        Node* motionLayer = addNode();
        const std::vector<Node*> reference = makePieces(referenceLayer, fall);
        const std::vector<Node*> played = makePieces(motionLayer, fall);
        FiniteTimeAction* tree = referenceTree(fall, reference);
        FallMotion* flat = motion(fall, played);
        // Compared without tolerance: the flat motion must round its total just as the tree does.
        if (flat->getDuration() != tree->getDuration())
            return ::testing::AssertionFailure() << "duration " << flat->getDuration() << " against " << tree->getDuration();
        referenceLayer->runAction(tree);
        motionLayer->runAction(flat);
        // The fixture's counters outlive one call, and the random test plays many falls, so they
        // start afresh here. An end of -1 means not ended yet.
        referenceLandings = motionLandings = 0;
        referenceEnd = motionEnd = -1;
        // Counts in the member because the end calls read it. The cap is ample: nine steps of at
        // most 0.3 s make 2.7 s, some 260 frames at the shortest mean frame time used, about
        // 0.0104 s.
        for (frame = 1; frame <= 600; ++frame) {
            director->step(frameTimes[static_cast<std::size_t>(frame) % frameTimes.size()]);
            if (referenceLandings != motionLandings || referenceEnd != motionEnd)
                return ::testing::AssertionFailure() << "frame " << frame << ": landings " << motionLandings << " against "
                                                     << referenceLandings << ", end " << motionEnd << " against "
                                                     << referenceEnd;
            for (std::size_t i = 0; i < fall.size(); ++i) {
                const Node* a = played[i];
                const Node* b = reference[i];
                if (!sameBits(a->getPosition().x, b->getPosition().x) || !sameBits(a->getPosition().y, b->getPosition().y) ||
                    !sameBits(a->getScaleX(), b->getScaleX()) || !sameBits(a->getScaleY(), b->getScaleY()) ||
                    a->isVisible() != b->isVisible())
                    return ::testing::AssertionFailure()
                           << "frame " << frame << ", piece " << i << ": (" << a->getPosition().x << ", "
                           << a->getPosition().y << ") scale " << a->getScaleX() << " against (" << b->getPosition().x
                           << ", " << b->getPosition().y << ") scale " << b->getScaleX();
            }
            // Frames 3, 10, 17 and so on push one piece; frame 10 of a three-piece fall pushes
            // piece 1. Both copies get the same push after they were compared, so a difference in
            // how the two sides take it shows from the next frame on.
            if (frame % 7 == 3 && !fall.empty()) {
                const std::size_t i = static_cast<std::size_t>(frame) % fall.size();
                played[i]->setPosition(played[i]->getPosition() + Vec2(0.1f, -3.f));
                reference[i]->setPosition(reference[i]->getPosition() + Vec2(0.1f, -3.f));
            }
            const bool flatRunning = motionLayer->getNumberOfRunningActions() > 0;
            if (flatRunning != (referenceLayer->getNumberOfRunningActions() > 0))
                return ::testing::AssertionFailure() << "frame " << frame << ": one of them ended alone";
            if (!flatRunning) break;
        }
        // Checking one side is enough, since the loop has already returned if the two ends
        // differed.
        if (motionEnd < 0) return ::testing::AssertionFailure() << "the fall never ended";
        return ::testing::AssertionSuccess();
    }

    int frame = 0;
    int referenceLandings = 0;
    int motionLandings = 0;
    int referenceEnd = -1;
    int motionEnd = -1;
};

TEST_F(FallMotionTest, PlaysEveryRandomFallAsTheActionTreeDoes) {
    std::mt19937 random(36);
    // The times are cycled through within a fall. At 0.1 s a frame is longer than a one-cell step,
    // so a step can end and the next begin inside it; at 1/240 s a step spreads over many frames.
    const std::vector<std::vector<float>> frameTimes = {
        {1.f / 60.f}, {1.f / 30.f, 1.f / 60.f, 0.0123f}, {0.1f}, {1.f / 240.f, 1.f / 60.f}};
    for (int round = 0; round < 200; ++round) {
        const std::vector<Script> fall = randomFall(random);
        const std::vector<float>& times = frameTimes[static_cast<std::size_t>(round) % frameTimes.size()];
        ASSERT_TRUE(playsAlike(fall, times)) << "round " << round << " of " << fall.size() << " pieces";
    }
}

TEST_F(FallMotionTest, AFallWithoutPiecesEndsInItsFirstFrame) {
    ASSERT_TRUE(playsAlike({}, {1.f / 60.f}));
    EXPECT_EQ(motionEnd, 1);
}

TEST_F(FallMotionTest, KeepsItsPiecesAliveUntilItIsGone) {
    bool destroyed = false;
    Node* layer = addNode();
    Node* piece = enginetest::TrackedNode::create(&destroyed);
    layer->addChild(piece);
    FallMotion* flat = FallMotion::create({}, {});
    flat->addPiece(piece);
    flat->moveTo(kOneCell, Vec2(0.f, -120.f));
    flat->land();
    layer->runAction(flat);
    // With its parent gone, the piece depends on the running motion to stay alive.
    piece->removeFromParent();
    frames(2);
    EXPECT_FALSE(destroyed);
    frames(10);
    EXPECT_EQ(layer->getNumberOfRunningActions(), 0u);
    // The piece's end is looked for after one more step, of zero time, and not in the frame where
    // the action goes.
    director->step(0.f);
    EXPECT_TRUE(destroyed);
}

}  // namespace
