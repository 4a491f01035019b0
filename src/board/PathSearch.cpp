// The two depth-first searches that turn marked cells into ordered paths:
// snail trails from their start to an end, and conveyor belts from the end
// marker where a belt enters to the one where it leaves.
#include <algorithm>

#include "board/GameScene.h"

namespace {

bool contains(const std::vector<int>& path, int index) {
    return std::find(path.begin(), path.end(), index) != path.end();
}

}  // namespace

// Extends path in place, one neighbour at a time, until it reaches a cell of trailEnds. The caller
// puts the start cell in first; an empty path fails. On failure path is left as it was given. The
// first way found wins, which need not be the shortest.
bool GameScene::findSnailWay(std::vector<int>& path, const std::unordered_set<int>& trailCells,
                             const std::unordered_set<int>& trailEnds) const {
    if (path.empty()) return false;
    const int width = static_cast<int>(board.mapSize.width);
    const int height = static_cast<int>(board.mapSize.height);
    const int last = path.back();
    // At width 9, cell 20 is row 2, column 2, with neighbours 21, 19, 29 and 11. A neighbour off
    // the board becomes -1.
    const int row = last / width;
    const int col = last % width;
    // Right, left, above, below.
    const int candidates[4] = {col < width - 1 ? last + 1 : -1, col >= 1 ? last - 1 : -1,
                               row < height - 1 ? last + width : -1, row >= 1 ? last - width : -1};
    for (int next : candidates) {
        // Skipping cells already on the path keeps the search from going round in circles.
        if (next < 0 || contains(path, next)) continue;
        // Ends are tested first, so an end cell need not be in trailCells.
        if (trailEnds.count(next) != 0) {
            path.push_back(next);
            return true;
        }
        if (trailCells.count(next) != 0) {
            path.push_back(next);
            if (findSnailWay(path, trailCells, trailEnds)) return true;
            // A dead end is taken off again before the next neighbour is tried.
            path.pop_back();
        }
    }
    return false;
}

// Works like findSnailWay, but belts gives each cell's direction and limits where the path may go
// next, while ends gives the direction of the markers. Success needs a marker that agrees with the
// belt leading to it.
bool GameScene::findConveyor(std::vector<int>& path, const std::unordered_map<int, int>& belts,
                             const std::unordered_map<int, int>& ends) const {
    if (path.empty()) return false;
    const int width = static_cast<int>(board.mapSize.width);
    const int height = static_cast<int>(board.mapSize.height);
    const int last = path.back();
    auto belt = belts.find(last);
    if (belt == belts.end()) return false;
    const int e = belt->second;
    auto end = ends.find(last);
    if (end != ends.end()) {
        // Only the entry end of a belt starts a path: it points against the belt.
        const int h = end->second;
        // Opposite directions differ but share parity: with e = 0, marker 2 is opposite and 1 or 3
        // is not. The size test refuses a marked cell in mid-path, which also rejects a marker
        // that failed the exit test below.
        const bool opposite = h != e && (h % 2) == (e % 2);
        if (path.size() != 1 || !opposite) return false;
    }
    const int up = static_cast<int>(GEOrientation::Up);
    const int right = static_cast<int>(GEOrientation::Right);
    const int down = static_cast<int>(GEOrientation::Down);
    const int left = static_cast<int>(GEOrientation::Left);
    const int row = last / width;
    const int col = last % width;
    // The cell straight behind the belt is left out: a belt running right tries right, above and
    // below, but not left.
    const int candidates[4] = {(e != left && col != width - 1) ? last + 1 : -1,
                               (e != right && col != 0) ? last - 1 : -1,
                               (e != down && row != height - 1) ? last + width : -1,
                               (e != up && row != 0) ? last - width : -1};
    for (int next : candidates) {
        if (next < 0 || contains(path, next)) continue;
        auto nextEnd = ends.find(next);
        // The exit marker points the same way as the belt of the cell before it.
        if (nextEnd != ends.end() && nextEnd->second == e) {
            path.push_back(next);
            return true;
        }
        if (belts.count(next) != 0) {
            path.push_back(next);
            if (findConveyor(path, belts, ends)) return true;
            path.pop_back();
        }
    }
    return false;
}
