// What every kind and status builds: the body's frame or animation file, how
// the file plays, and the kind of idle action.
#include "ElementFixture.h"

#include <optional>

#include "engine/actions/ActionInterval.h"

using elementtest::ElementFixture;
using elementtest::kFileFrames;

namespace {

// The idle action a piece is built with: none, one for play-when-idle requests, or one for
// restarts. An element has at most one of the two modes, told apart by isRestartable.
enum class Idle { None, Once, Restartable };
// Loop is a file that repeats its range; Still is a file that is loaded but stopped at frame 0.
enum class Play { Loop, Still };

// One row of expectations. The helpers below fill it by position, so a new or moved member has to
// be changed in each of their braces too.
struct Look {
    ElementType kind;
    int status;
    bool built;          // false: no body at all
    const char* frame;   // the body's frame ("" for an empty sprite)
    const char* file;    // animation file held by the body, or null
    // Both ends belong to the range. They are read for looping files only.
    int first, last;     // loop range of the file
    Play play;
    Idle idle;
    // Degrees, checked on the body and not on the element.
    float rotation;
    const char* face;    // frame of the file's "Sprite_3", or null
};

// Frames count from 0, so the last one is one less than their number. It is the default end of a
// loop over the whole file.
constexpr int kEnd = kFileFrames - 1;

// A body with a picture and no file. The range and play values are fillers here, as the test does
// not read them when the file is null.
Look shows(ElementType kind, int status, const char* frame, Idle idle = Idle::None, float rotation = 0.f) {
    return {kind, status, true, frame, nullptr, 0, 0, Play::Loop, idle, rotation, nullptr};
}
// A body that holds a looping file. Most rows leave the frame empty, but a body can have both: a
// blue fish of status 8 keeps target-b.png and loops frames 0 to 60 of its file.
Look loops(ElementType kind, int status, const char* file, int first = 0, int last = kEnd, Idle idle = Idle::None,
           const char* frame = "") {
    return {kind, status, true, frame, file, first, last, Play::Loop, idle, 0.f, nullptr};
}
// A pair that builds no body. The test leaves such a row early, so the values after the flag go
// unread.
Look nothing(ElementType kind, int status) {
    return {kind, status, false, "", nullptr, 0, 0, Play::Loop, Idle::None, 0.f, nullptr};
}
// Takes the row by value and returns the changed copy, so it can wrap a call of loops inside the
// table.
Look withFace(Look look, const char* face) {
    look.face = face;
    return look;
}
// A file that is held but does not play, as for a shell from status 4 on, which keeps the file of
// status 3.
Look standing(ElementType kind, int status, const char* file) {
    return {kind, status, true, "", file, 0, 0, Play::Still, Idle::None, 0.f, nullptr};
}

// The order of the rows does not matter, as each one gets an element of its own. Several kinds are
// listed at their last built status and the one after it: ice shows game-map-ice6.png at 5 and
// builds nothing at 6. Rotations are given below 360: a conveyor of status 0 lies at 90 degrees
// and one of status 3 at 0.
const Look kLooks[] = {
    // Fish; purple and white carry each other's letter.
    shows(FishRed, 0, "target-r.png", Idle::Once),
    shows(FishPurple, 0, "target-w.png", Idle::Once),
    shows(FishRed, 1, "target-r.png"),
    shows(FishBlue, 2, "target-b.png"),
    loops(FishGreen, 3, "base_super.csb"),
    shows(FishYellow, 4, "target-y.png"),
    shows(FishWhite, 5, "weak-p.png"),
    shows(FishRed, 6, "game-color1.png", Idle::Restartable),
    shows(FishGreen, 7, "ice-g.png"),
    loops(FishBlue, 8, "npc_eel3.csb", 0, 60, Idle::None, "target-b.png"),
    shows(FishRed, 9, "target-r.png", Idle::Once),
    // Pieces.
    shows(Hedgehog, 0, "scarab_10.png", Idle::Once),
    loops(Hedgehog, 1, "npc_puffer2.csb"),
    shows(Hedgehog, 2, "target-puffer.png"),
    nothing(Hedgehog, 3),
    loops(Shark, 0, "npc_shark1.csb"),
    loops(Shark, 1, "npc_shark2.csb"),
    nothing(Shark, 2),
    loops(HermitCrab, 0, "npc_crab1.csb"),
    loops(HermitCrab, 2, "npc_crab3.csb"),
    shows(HermitCrab, 3, "target-crab.png"),
    loops(ElectricEel, 0, "npc_eel1.csb"),
    loops(Shell, 0, "npc_shell1.csb"),
    loops(Shell, 3, "npc_shell4.csb"),
    standing(Shell, 4, "npc_shell4.csb"),
    standing(Shell, 7, "npc_shell4.csb"),
    loops(CoralSeed, 0, "npc_coral.csb", 0, 30, Idle::Once),
    shows(TortoiseEgg, 0, "brid10.png", Idle::Once),
    loops(TortoiseEgg, 1, "npc_turtle2.csb"),
    shows(TortoiseEgg, 2, "target-turtle.png"),
    shows(Numismatics, 0, "target-money.png", Idle::Once),
    loops(Snail, 0, "npc_snail.csb"),
    loops(Snail, 1, "npc_snail_super.csb"),
    shows(FireStack, 1, "game-fish-fire1.png"),
    shows(FireStack, 0, ""),
    loops(Butterfly, 0, "npc_bf3.csb", 0, 20, Idle::Once),
    shows(BlackPearl, 0, "target-black.png"),
    loops(Venom, 0, "npc_octopus3.csb", 0, 60),
    loops(Octopus, 0, "npc_octopus1.csb"),
    loops(Octopus, 1, "npc_octopus4.csb"),
    withFace(loops(Jellyfish, 0, "npc_jellyfish3.csb"), "ovnm1.png"),
    withFace(loops(JellyfishPink, 0, "npc_jellyfish3.csb"), "ovnm21.png"),
    withFace(loops(JellyfishPink, 1, "npc_jellyfish3.csb"), "ovnm2.png"),
    withFace(loops(JellyfishColor, 1, "npc_jellyfish3.csb"), "ovnm32.png"),
    withFace(loops(JellyfishColor, 3, "npc_jellyfish3.csb"), "ovnm3.png"),
    nothing(JellyfishColor, 4),
    // Layers.
    shows(IceBlock, 0, "game-map-ice1.png"),
    shows(IceBlock, 5, "game-map-ice6.png"),
    nothing(IceBlock, 6),
    shows(SnowBlock, 2, "snowblock.png"),
    shows(ElectricEelHouse, 0, "silkworm0.png"),
    shows(Coral, 0, "game-map-coral.png"),
    shows(SnailWay, 1, "game-fish-conch-way-2.png"),
    shows(SnailWay, 0, "game-fish-conch-way-1.png"),
    shows(SnailWayEnd, 0, "game-fish-conch-way-mark1.png"),
    shows(SnailWayEnd, 1, "game-fish-conch-way-mark2.png"),
    shows(SeaGrass, 0, "game-map-wrack.png"),
    shows(SeaGrassStack, 2, "", Idle::Restartable),
    shows(BlackPearlCollector, 0, "game-map-black.png"),
    shows(Conveyor, 0, "game-map-conveyor1.png", Idle::Restartable, 90.f),
    shows(Conveyor, 3, "game-map-conveyor1.png", Idle::Restartable, 0.f),
    shows(ConveyorEnd, 2, "", Idle::None, 270.f),
    shows(Channel, 1, ""),
    shows(Door, 0, "game-map-door1.png", Idle::Restartable),
    shows(Door, 1, "game-map-door1.png", Idle::Restartable),
    shows(Line, 0, "", Idle::None, 180.f),
    shows(Line, 1, "", Idle::None, 270.f),
    loops(ButterflyCatcher, 0, "npc_bf2.csb"),
    nothing(SadFish, 0),
    nothing(Random, 0),
};

}  // namespace

// One element is made for a row, compared with it from the outside in (body, file, timeline, face,
// idle action) and then removed.
TEST_F(ElementFixture, EveryKindAndStatusBuildsItsBodyAndIdleAction) {
    for (const Look& look : kLooks) {
        // Puts kind and status into a failure message, which otherwise would not say which row
        // failed.
        SCOPED_TRACE(std::to_string(look.kind) + "/" + std::to_string(look.status));
        GameElement* element = make(look.kind, look.status);
        EXPECT_EQ(element->getElementType(), look.kind);
        EXPECT_EQ(element->getElementStatus(), look.status);
        engine::Sprite* body = element->getBody();
        // The element still exists and keeps its kind and status, but has no body, no idle action
        // and no children. The checks further down need a body, so the row ends here.
        if (!look.built) {
            EXPECT_EQ(body, nullptr);
            EXPECT_EQ(element->getIdleAction(), nullptr);
            EXPECT_EQ(element->getChildrenCount(), 0u);
            continue;
        }
        // The body is used through this pointer from here on, so a null ends the test at once and
        // the rows after it are not reached.
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->getParent(), element);
        // This is the name the body asked for, so it can be compared even when no picture of that
        // name is loaded.
        EXPECT_EQ(body->getRequestedName(), look.frame);
        EXPECT_FLOAT_EQ(body->getRotation(), look.rotation);
        // The element takes the body's size (120 x 120 for a frame that is missing
        // here) and holds it at its centre.
        EXPECT_EQ(element->getContentSize(), body->getContentSize());
        // Two empty sizes would also be equal, so the width is checked on its own.
        EXPECT_GT(body->getContentSize().width, 0.f);
        EXPECT_EQ(body->getPosition(), engine::Vec2(element->getContentSize().width / 2,
                                                    element->getContentSize().height / 2));

        // A file that belongs to the look hangs under the body. One played by an idle action hangs
        // under the element and would not be found here.
        engine::AnimationNode* file = fileOf(body);
        if (look.file) {
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->getFile(), look.file);
            EXPECT_TRUE(file->isLoaded());
            engine::ActionTimeline* timeline = file->getTimeline();
            if (look.play == Play::Loop) {
                EXPECT_TRUE(timeline->isPlaying());
                EXPECT_TRUE(timeline->isLooping());
                EXPECT_EQ(timeline->getStartFrame(), look.first);
                EXPECT_EQ(timeline->getEndFrame(), look.last);
                // A loop may begin at any frame of its range, picked by the element's own
                // generator, so only the limits can be checked.
                EXPECT_GE(timeline->getCurrentFrame(), look.first);
                EXPECT_LE(timeline->getCurrentFrame(), look.last);
            } else {
                // A stopped timeline has no random start: it has to stand exactly at frame 0.
                EXPECT_FALSE(timeline->isPlaying());
                EXPECT_EQ(timeline->getCurrentFrame(), 0);
            }
            if (look.face) {
                // The jellyfish rows share one file and differ only in the picture set on this
                // child, so the file name alone could not tell them apart.
                auto* face = dynamic_cast<engine::Sprite*>(file->getChildByName("Sprite_3"));
                ASSERT_NE(face, nullptr);
                EXPECT_EQ(face->getRequestedName(), look.face);
            }
        } else {
            // A look without a file must not have picked one up under its body.
            EXPECT_EQ(file, nullptr);
        }

        switch (look.idle) {
            case Idle::None:
                EXPECT_EQ(element->getIdleAction(), nullptr);
                break;
            case Idle::Once:
                EXPECT_NE(element->getIdleAction(), nullptr);
                // isRestartable is read only when there is an action, as it says which kind of
                // request starts that action.
                EXPECT_FALSE(element->isRestartable());
                break;
            case Idle::Restartable:
                EXPECT_NE(element->getIdleAction(), nullptr);
                EXPECT_TRUE(element->isRestartable());
                break;
        }
        // The next row then starts without this element in the scene.
        element->removeFromParent();
    }
}

// A rebuild replaces the body but works on the same element, so what runs on the element itself,
// such as a fall or a swap, must not be stopped by it.
TEST_F(ElementFixture, RebuildingDiscardsTheOldVisualsButNotTheElementsOwnActions) {
    GameElement* element = make(FishRed, 1);
    engine::Sprite* oldBody = element->getBody();
    element->runAction(engine::MoveBy::create(1.f, engine::Vec2(120.f, 0.f)));
    // The call returns the idle action of the new look, the same one getIdleAction gives. Status 0
    // has one, while the status 1 it was made with has none.
    engine::FiniteTimeAction* idle = element->setElementStatus(0, false, 0);
    EXPECT_NE(idle, nullptr);
    EXPECT_EQ(idle, element->getIdleAction());
    EXPECT_NE(element->getBody(), oldBody);
    // Only the new body is left; the move goes on.
    ASSERT_EQ(element->getChildrenCount(), 1u);
    EXPECT_EQ(element->getChildren()[0], element->getBody());
    // The one action is the move. Building an idle action does not start it.
    EXPECT_EQ(element->getNumberOfRunningActions(), 1u);

    // A kind that builds nothing leaves an empty element of size zero.
    element->setElement(Shark, 5);
    EXPECT_EQ(element->getChildrenCount(), 0u);
    // The size must not stay at that of the body that was there before.
    EXPECT_EQ(element->getContentSize(), engine::Size::ZERO);
}
