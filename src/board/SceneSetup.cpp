// Creating the level scene: the order of the set-up steps.
#include "board/GameScene.h"
#include "engine/platform/Seams.h"
#include "engine/tiled/TMXTiledMap.h"

namespace {

// The reason for a failed set-up is kept outside the scene object, so it can be read through
// setUpFault() when create() has no usable scene to give back. Each thread has its own copy.
thread_local std::string t_setUpFault;

}  // namespace

const std::string& GameScene::setUpFault() { return t_setUpFault; }

GameScene* GameScene::create(int level, bool withLevelProp) {
    // Cleared before every attempt, so a reason left by an earlier level is not taken for this
    // one's. It also stays empty when Scene::init() fails, because init() then returns before
    // anything is written to it.
    t_setUpFault.clear();
    return engine::createWithInit<GameScene>(level, withLevelProp);
}

bool GameScene::init(int levelIndex, bool withProp) {
    if (!Scene::init()) return false;
    board.level = levelIndex;
    props.withLevelProp = withProp;

    // Seeded once per scene; the engine's modulus is 2^31 - 1 and 0 is not a seed.
    uint32_t seed = engine::seams::readRandomDevice() % 2147483647u;
    board.random.seed(seed == 0 ? 1u : seed);
    board.blockSize = 120.f;
    move.selectedIndex = -1;
    board.pearlColumn = -1;
    board.pearlCount = 0;
    board.hasPearlTarget = false;
    board.butterflyCatcher = nullptr;
    move.busy = false;
    move.comboCount = 0;
    props.forceMode = props.anchorMode = props.netMode = props.magicMode = false;

    engine::TMXTiledMap* map = readLevelMap(board.level, t_setUpFault);
    if (map == nullptr) return false;
    if (!readProperties(map)) {
        t_setUpFault = "the level names no fish colour in its \"Element\" property";
        return false;
    }

    // Other methods work out a cell's index as row * width + column from this size, so it has to
    // be in place before the cells are built and searched.
    board.mapSize = map->getMapSize();
    createBlocks();
    std::unordered_map<int, std::vector<Entry>> cells;
    std::vector<std::vector<int>> bigObstacles;
    readElements(map, cells, bigObstacles);
    buildCells(cells);
    buildBigObstacles(bigObstacles);
    electrifyEelNeighbours();
    findSnailWays();
    findConveyors();
    buildHeadUpDisplay();
    buildDisplay();
    attachBoardTouch();

    _trailCells.clear();
    _trailEnds.clear();
    _beltCells.clear();
    _beltEnds.clear();
    _eelNeighbours.clear();
    return true;
}

void GameScene::onEnterTransitionDidFinish() {
    Scene::onEnterTransitionDidFinish();
    // Only a scene whose board was built runs the start sequence.
    if (_startSequenceBegun || !layers.boardLayer) return;
    // Set before the sequence starts, so a later call of this callback returns at the test above
    // and the level does not begin twice.
    _startSequenceBegun = true;
    startLevelSequence();
}
