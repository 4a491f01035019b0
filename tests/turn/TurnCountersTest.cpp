// Obstacles that count their turns: doors swing and sea-grass stacks shoot on
// their 1st, 3rd, 5th ... obstacle turn.
#include "turn/TurnFixture.h"

namespace turn_test {
namespace {

bool hasGrass(const std::vector<Piece>& layers) {
    return std::any_of(layers.begin(), layers.end(), [](const Piece& p) { return p.type == SeaGrass; });
}

TEST_F(TurnTest, DoorsAndSeaGrassStacksActOnTheirOddTurns) {
    ASSERT_NE(play({"R R G R B",
                    ". . . . .",
                    "G+DoorClose . . . .",
                    "SeaGrassStackRight G B Y P"}),
              nullptr);
    const auto doorStatus = [this] {
        for (const Piece& layer : layersAt(1, 0))
            if (layer.type == Door) return layer.status;
        return -1;
    };
    const auto covered = [this] {
        std::string cells;
        for (int col = 1; col < 5; ++col) cells += hasGrass(layersAt(0, col)) ? '#' : '.';
        return cells;
    };
    ASSERT_EQ(doorStatus(), 0);

    struct Turn {
        int door;
        const char* grass;
        const char* sound;  // the stack's sound of the turn, or ""
    };
    // Covering takes the first two bare fish of the line; once the whole line
    // is covered, the next active turn takes all the grass back.
    const Turn turns[] = {{1, "##..", "seagrasson"}, {1, "##..", ""},  {0, "####", "seagrasson"},
                          {0, "####", ""},           {1, "....", "seagrassoff"}};
    int number = 1;
    for (const Turn& turn : turns) {
        sounds();
        move();
        const auto played = sounds();
        EXPECT_EQ(doorStatus(), turn.door) << "turn " << number;
        EXPECT_EQ(covered(), turn.grass) << "turn " << number;
        EXPECT_EQ(count(played, "seagrasson") + count(played, "seagrassoff"), *turn.sound ? 1 : 0) << "turn " << number;
        if (*turn.sound) {
            EXPECT_EQ(count(played, turn.sound), 1) << "turn " << number;
        }
        ++number;
    }
    // The grass came and went without touching the fish under it.
    EXPECT_EQ(pieceAt(0, 1), (Piece{FishGreen, 0}));
    EXPECT_EQ(pieceAt(0, 4), (Piece{FishPurple, 0}));
}

TEST_F(TurnTest, APieceBehindAClosedDoorSitsOutTheTurnAndIgnoresItsLayers) {
    // Left: a shark behind a closed door beside a fish. Right: a fish on snow
    // behind a closed door, and one on snow in the open.
    ASSERT_NE(play({"R R G R B",
                    ". . . . .",
                    "Shark+DoorClose Y . B+SnowBlock+DoorClose G+SnowBlock"}),
              nullptr);
    // The first settle froze only the fish in the open.
    EXPECT_EQ(pieceAt(0, 3), (Piece{FishBlue, 0}));
    EXPECT_EQ(pieceAt(0, 4), (Piece{FishGreen, FishStatus::Iced}));

    // The first turn opens both doors, but they were closed when it began: the
    // shark sits it out. Once open, the snow freezes its fish.
    move();
    EXPECT_FALSE(scene->isBlockClosedDoor(block(0, 0)));
    EXPECT_EQ(pieceAt(0, 0), (Piece{Shark, 0}));
    EXPECT_EQ(pieceAt(0, 1), (Piece{FishYellow, 0}));
    EXPECT_EQ(pieceAt(0, 3), (Piece{FishBlue, FishStatus::Iced}));

    move();
    EXPECT_EQ(pieceAt(0, 0).type, -1);
    EXPECT_EQ(pieceAt(0, 1), (Piece{Shark, 0}));
}

TEST_F(TurnTest, AFishUnderADoorThatOpensInTheTurnFallsInTheSameMove) {
    ASSERT_NE(play({"R R G R B",
                    ". . . . .",
                    "Y+DoorClose . . . .",
                    "G B P . ."}),
              nullptr);
    GameElement* fish = piece(1, 0);
    // The cell below the door empties; the closed door holds its fish in the settle.
    GameElement* gone = piece(0, 0);
    block(0, 0).element = nullptr;
    gone->removeFromParent();

    // The turn swings the door open; the settle that follows lets the fish fall.
    move();
    EXPECT_FALSE(scene->isBlockClosedDoor(block(1, 0)));
    EXPECT_EQ(piece(0, 0), fish);
    EXPECT_EQ(fish->getPosition(), block(0, 0).position);
    EXPECT_EQ(piece(1, 0), nullptr);
}

}  // namespace
}  // namespace turn_test
