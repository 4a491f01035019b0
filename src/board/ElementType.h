// Kinds of pieces and cell layers on the board, and the small enumerations that
// share their direction and role numbers.
#pragma once

#include <cstdint>

enum ElementType : int32_t {
    Random = 0,
    FishRed = 1,
    FishGreen = 2,
    FishBlue = 3,
    FishYellow = 4,
    FishPurple = 5,
    FishWhite = 6,
    SadFish = 7,         // level-file modifier only: the fish on that cell gets status 5
    ColorfulFish = 8,    // level-file modifier only: the fish on that cell gets status 6
    Hedgehog = 11,
    Shark = 12,
    IceBlock = 13,
    SnowBlock = 14,
    HermitCrab = 15,
    ElectricEel = 16,
    ElectricEelHouse = 17,
    Shell = 18,
    CoralSeed = 19,
    Coral = 20,
    TortoiseEgg = 21,
    Numismatics = 22,
    Snail = 23,
    SnailWay = 24,
    SnailWayEnd = 25,
    SeaGrass = 26,
    SeaGrassStack = 27,
    FireStack = 29,
    Butterfly = 30,
    BlackPearl = 31,
    BlackPearlCollector = 32,
    Venom = 33,
    Octopus = 34,
    Conveyor = 35,
    ConveyorEnd = 36,
    Channel = 37,
    Door = 38,
    Jellyfish = 39,
    JellyfishPink = 40,
    JellyfishColor = 41,
    Line = 42,
    ButterflyCatcher = 43,
};

// Statuses of the six fish kinds.
namespace FishStatus {
inline constexpr int Plain = 0;
inline constexpr int RowLine = 1;
inline constexpr int ColumnLine = 2;
inline constexpr int ColorBomb = 3;
inline constexpr int Bomb = 4;
inline constexpr int Sad = 5;
inline constexpr int ColoredRing = 6;
inline constexpr int Iced = 7;
inline constexpr int Electrified = 8;
}  // namespace FishStatus

inline constexpr bool isFishType(int type) { return type >= FishRed && type <= FishWhite; }

// Direction statuses of sea-grass stacks, belts, belt ends and wall lines.
enum class GEOrientation : int32_t { Up = 0, Right = 1, Down = 2, Left = 3 };

// Role of a portal mouth; equals the Channel status.
enum class ChannelType : int32_t { In = 0, Out = 1 };
