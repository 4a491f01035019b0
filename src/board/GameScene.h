// The level scene: the board model of one level, its set-up from the level
// file, and the predicates the move logic asks about kinds and cells.
//
// Geometry: the board is width x height cells of 120 units; a cell's index is
// row * width + col, row 0 at the bottom, column 0 at the left. Cell centres are
// given in the coordinates of the board layer, whose origin is the bottom-left
// corner of cell 0.
//
// The member functions live in several files by concern: SceneSetup.cpp
// (create, init, the order of the set-up), LevelReading.cpp (the level file and
// its objects), BoardBuilding.cpp (cells, derived structures), BoardDisplay.cpp
// (layers and nodes), BoardPredicates.cpp, PathSearch.cpp and
// CourseIntroduction.cpp; readyPlay lives with the level flow.
#pragma once

#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "board/ElementType.h"
#include "board/TargetAndRealized.h"
#include "engine/base/Types.h"
#include "engine/scene/Scene.h"

class GameElement;

namespace engine {
class LayerColor;
class Node;
class TMXTiledMap;
}  // namespace engine

class GameScene : public engine::Scene {
public:
    // One board cell. The element pointers are not owning: the elements are
    // children of the board's layers.
    struct Block {
        bool enabled = false;
        int index = 0;
        int row = 0;
        int col = 0;
        engine::Vec2 position;
        GameElement* element = nullptr;
        std::vector<GameElement*> subElements;
    };

    // One thing a level-file object puts on a cell, in file order.
    struct Entry {
        int kind = 0;
        int status = 0;
        int group = 0;
    };

    // A new scene for the 0-based level index, set up from "level_%d.tmx.bin"
    // (number level + 1). Null when the file is missing, is not a map, or the
    // level names no fish colour.
    static GameScene* create(int level, bool withLevelProp);
    bool init(int level, bool withLevelProp);

    // ---- kind predicates ----------------------------------------------------
    static bool isFishElement(ElementType type);
    static bool isMainElement(ElementType type);
    static bool isCanMoveByPlayer(ElementType type);
    static bool isCanForceMove(ElementType type);

    // ---- cell predicates ----------------------------------------------------
    // Index of the cell under a point of the board layer, or -1 past the last
    // cell. Callers test first that the point lies inside the board layer.
    int getBlockIndex(const engine::Vec2& point) const;
    // The player may pick up the piece of this cell.
    bool isBlockIndexEnable(int index) const;
    bool isBlockClosedDoor(const Block& block) const;
    // No wall stands between the two cells (adjacency is not tested).
    bool isCanSwap(int a, int b) const;

    // ---- path searches (depth first; extend path in place) ------------------
    bool findSnailWay(std::vector<int>& path, const std::unordered_set<int>& trailCells,
                      const std::unordered_set<int>& trailEnds) const;
    // belts and ends map a cell to its direction (GEOrientation value).
    bool findConveyor(std::vector<int>& path, const std::unordered_map<int, int>& belts,
                      const std::unordered_map<int, int>& ends) const;

    // ---- start of play --------------------------------------------------------
    // The hand-over to the first move: the level's start sequence has finished.
    void readyPlay();
    // Set by readyPlay: the board waits for the first move.
    bool playReady = false;

    // ---- board-wide state ------------------------------------------------------
    int level = 0;
    std::minstd_rand random;
    engine::Size mapSize;
    std::vector<Block> blocks;
    float blockSize = 120.f;
    std::vector<ElementType> fishTypes;
    std::vector<ElementType> elementTypes;
    std::vector<double> elementRates;
    std::vector<int> pearlCreatorColumns;
    std::vector<int> pearlCollectorColumns;
    bool hasPearlTarget = false;
    bool withLevelProp = false;
    // A PropsType value; 0 (none) unless the level names a special prop and the
    // player took it.
    int levelProp = 0;
    bool envelopeOffered = false;
    int pearlCount = 0;
    int pearlColumn = -1;
    std::vector<std::vector<int>> snailWays;
    std::vector<std::vector<int>> conveyors;
    std::unordered_map<int, std::map<ChannelType, int>> channels;
    std::unordered_map<int, std::vector<int>> walls;
    std::vector<int> emptyEelHouses;
    std::unordered_map<GameElement*, std::vector<int>> fireStacks;
    GameElement* butterflyCatcher = nullptr;
    bool busy = false;
    int selectedIndex = -1;
    bool forceMode = false;
    bool anchorMode = false;
    bool netMode = false;
    bool magicMode = false;
    int comboCount = 0;
    std::unordered_set<int> willClear;
    std::vector<GameElement*> boostedFish;
    std::vector<GameElement*> actedElements;
    bool venomCleared = false;
    std::vector<int> movedEels;

    // ---- move and level flow --------------------------------------------------
    int steps = 0;
    int initialSteps = 0;
    std::map<ElementType, TargetAndRealized> targets;
    std::vector<int> scores;
    bool levelEnded = false;
    // Centre of the board layer, in its own coordinates.
    engine::Vec2 boardCenter;

    // ---- nodes ----------------------------------------------------------------
    // The container holds the three layers, bottom to top; all are children of
    // the scene tree and owned by it.
    engine::Node* boardContainer = nullptr;
    engine::Node* boardLayer = nullptr;
    engine::Node* elementLayer = nullptr;
    engine::Node* topLayer = nullptr;
    // Black-pearl collector pieces under the collector columns.
    std::vector<GameElement*> pearlCollectors;

    // Kinds to introduce to the player in this level (kind, status, group), in
    // reading order; the overlay that shows them while it is up.
    std::vector<Entry> courseElements;
    engine::LayerColor* introductionLayer = nullptr;

    void onEnterTransitionDidFinish() override;

protected:
    GameScene() = default;

private:
    // Set-up steps; each returns false when the level cannot be played.
    bool readLevelFile(engine::TMXTiledMap*& map);
    bool readProperties(engine::TMXTiledMap* map);
    void createBlocks();
    void readElements(engine::TMXTiledMap* map, std::unordered_map<int, std::vector<Entry>>& cells,
                      std::vector<std::vector<int>>& bigObstacles);
    void askCourse(const Entry& entry);
    void buildCells(const std::unordered_map<int, std::vector<Entry>>& cells);
    void buildCell(int index, const std::vector<Entry>& entries);
    void buildBigObstacles(const std::vector<std::vector<int>>& bigObstacles);
    void electrifyEelNeighbours();
    void findSnailWays();
    void findConveyors();
    void buildDisplay();
    void attachBoardTouch();
    void startIntroduction();
    engine::Node* createIntroductionContent();

    // Per set-up bookkeeping, dropped when the set-up ends.
    std::unordered_set<int> _trailCells;
    std::unordered_set<int> _trailEnds;
    std::unordered_map<int, int> _beltCells;
    std::unordered_map<int, int> _beltEnds;
    std::unordered_set<int> _eelHouses;
    std::vector<int> _eelNeighbours;
    bool _startSequenceBegun = false;
};
