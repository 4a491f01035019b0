// Building the board model from the per-cell entries: what stands on each
// cell, and the structures derived from the marked cells (walls, portals,
// trails, belts, eel surroundings, 2 x 2 obstacles, pearl columns).
#include "board/GameScene.h"
#include "element/GameElement.h"

namespace {

// Creates a piece and places it without adding it to a node. Null when creation fails; a cell's
// element can therefore be null, which electrifyEelNeighbours() allows for.
GameElement* newElement(int kind, int status, const engine::Vec2& position) {
    GameElement* element = GameElement::create();
    if (element == nullptr) return nullptr;
    element->setElement(static_cast<ElementType>(kind), status);
    element->setPosition(position);
    return element;
}

}  // namespace

// Lays out the cells row by row, with index = row * width + col. On a board 9 wide, index 20 is
// row 2, column 2, and with a block size of 120 its centre is (300, 300). This must run before the
// other steps, which index board.blocks directly.
void GameScene::createBlocks() {
    const int width = static_cast<int>(board.mapSize.width);
    const int count = width * static_cast<int>(board.mapSize.height);
    board.blocks.assign(count, Block{});
    for (int index = 0; index < count; ++index) {
        Block& block = board.blocks[index];
        block.index = index;
        block.row = index / width;
        block.col = index % width;
        block.position = engine::Vec2(board.blockSize * (block.col + 0.5f), board.blockSize * (block.row + 0.5f));
    }
}

// Cells come in the map's order, not the board's, so a neighbour may not exist yet. Structures
// that span cells are only noted here and joined later by findSnailWays(), findConveyors() and
// electrifyEelNeighbours().
void GameScene::buildCells(const std::unordered_map<int, std::vector<Entry>>& cells) {
    const int width = static_cast<int>(board.mapSize.width);
    for (const auto& [index, entries] : cells) {
        if (index < 0) {
            // The row under the board only marks where black pearls leave it.
            board.pearlCollectorColumns.push_back((index + width) % width);
            continue;
        }
        buildCell(index, entries);
    }
}

// Sorts the entries into the one main piece, made last, and the layers that share its cell. The
// index must lie on the board.
void GameScene::buildCell(int index, const std::vector<Entry>& entries) {
    const int width = static_cast<int>(board.mapSize.width);
    const int height = static_cast<int>(board.mapSize.height);
    Block& block = board.blocks[index];
    block.enabled = true;
    int mainKind = -1;
    int mainStatus = 0;
    int fishStatus = FishStatus::Plain;
    bool eelHouse = false;

    for (const Entry& entry : entries) {
        // Ice of status 3 or more is the cell's main piece; with a lower status it is a layer over
        // or under another one.
        const bool isMain = isMainElement(static_cast<ElementType>(entry.kind)) ||
                            (entry.kind == IceBlock && entry.status >= 3);
        if (isMain) {
            // A trail start carries its snail; nothing else may take the cell.
            if (mainKind == Snail) continue;
            // These two kinds name no piece: they only set the status of the fish that another
            // entry, or the random pick below, puts here. Of several other main entries the last
            // one wins.
            if (entry.kind == SadFish) {
                fishStatus = FishStatus::Sad;
            } else if (entry.kind == ColorfulFish) {
                fishStatus = FishStatus::ColoredRing;
            } else {
                mainKind = entry.kind;
                mainStatus = entry.status;
            }
            continue;
        }

        GameElement* layer = newElement(entry.kind, entry.status, block.position);
        if (layer == nullptr) continue;
        block.subElements.push_back(layer);
        switch (entry.kind) {
            case SnailWayEnd:
                // Both ends of a trail are trail cells too, so they get the trail layer as well.
                if (GameElement* trail = newElement(SnailWay, 0, block.position)) block.subElements.push_back(trail);
                // Status 0 is the start: it puts the snail here, even over a main piece listed
                // earlier, and opens a new trail. Any other status is an end for the search in
                // findSnailWays().
                if (entry.status == 0) {
                    mainKind = Snail;
                    mainStatus = 0;
                    board.snailWays.push_back({index});
                } else {
                    _trailEnds.insert(index);
                }
                break;
            case SnailWay:
                _trailCells.insert(index);
                break;
            case ElectricEelHouse:
                eelHouse = true;
                break;
            case Conveyor:
                // Shown once the belt it belongs to is found.
                layer->setVisible(false);
                _beltCells[index] = entry.status;
                break;
            case ConveyorEnd:
                _beltEnds[index] = entry.status;
                break;
            case Channel:
                layer->setTag(entry.group);
                // The group ties the openings of one portal together, and the status tells which
                // opening this cell is.
                board.channels[entry.group][static_cast<ChannelType>(entry.status)] = index;
                break;
            // The status picks the side: 0 above, 1 right, 2 below, 3 left. On a board 9 wide, a
            // wall on cell 20 leads to 29, 21, 11 or 19. A side on the board's edge has no
            // neighbour and adds nothing.
            case Line: {
                int other = -1;
                if (entry.status == 0 && block.row < height - 1) other = index + width;
                if (entry.status == 1 && block.col < width - 1) other = index + 1;
                if (entry.status == 2 && block.row >= 1) other = index - width;
                if (entry.status == 3 && block.col >= 1) other = index - 1;
                if (other >= 0) board.walls[index].push_back(other);
                break;
            }
            default:
                break;
        }
    }

    // A cell with no main piece, or one marked Random, gets a fish drawn from board.fishTypes.
    // That list must be filled by now: when empty, the upper bound would be -1, which the
    // distribution does not allow.
    if (mainKind < 0 || mainKind == Random) {
        std::uniform_int_distribution<int> pick(0, static_cast<int>(board.fishTypes.size()) - 1);
        mainKind = board.fishTypes[pick(board.random)];
    }
    // Notes the cells around the eel, leaving out those beyond an edge: cell 0 of a board 9 wide
    // gives 10, 1 and 9 only. Without the column checks, index - 1 or + 1 would wrap to another
    // row.
    if (mainKind == ElectricEel) {
        const int row = block.row;
        const int col = block.col;
        const bool left = col >= 1;
        const bool right = col < width - 1;
        const bool below = row >= 1;
        const bool above = row < height - 1;
        // Below-left, below, below-right, right, above-right, above, above-left, left.
        if (below && left) _eelNeighbours.push_back(index - width - 1);
        if (below) _eelNeighbours.push_back(index - width);
        if (below && right) _eelNeighbours.push_back(index - width + 1);
        if (right) _eelNeighbours.push_back(index + 1);
        if (above && right) _eelNeighbours.push_back(index + width + 1);
        if (above) _eelNeighbours.push_back(index + width);
        if (above && left) _eelNeighbours.push_back(index + width - 1);
        if (left) _eelNeighbours.push_back(index - 1);
    } else if (mainKind == Butterfly) {
        // One catcher serves the whole board, however many butterflies there are.
        if (board.butterflyCatcher == nullptr) board.butterflyCatcher = newElement(ButterflyCatcher, 0, engine::Vec2());
    } else if (mainKind == BlackPearl) {
        // The target must be known before the cells are built, or pearls go uncounted. The column
        // kept is that of the pearl counted last.
        if (board.hasPearlTarget) {
            ++board.pearlCount;
            board.pearlColumn = block.col;
        }
    }
    if (eelHouse && mainKind != ElectricEel) board.emptyEelHouses.push_back(index);

    // Relies on the enum's order: kinds below Hedgehog take the fish status, so a status given
    // with a fish entry itself is not used. A cell with only a SadFish entry becomes a random fish
    // with the Sad status.
    const int status = mainKind < Hedgehog ? fishStatus : mainStatus;
    block.element = newElement(mainKind, status, block.position);
}

// Runs after buildCells(), which would otherwise put its own pieces over the parts placed here. A
// list without exactly four cells is skipped.
void GameScene::buildBigObstacles(const std::vector<std::vector<int>>& bigObstacles) {
    for (const std::vector<int>& cells : bigObstacles) {
        if (cells.size() != 4) continue;
        // The big piece stands over the middle of its 2 x 2 cells. (Its first
        // listed cell is the top-left one; its centre less (60, 60) would be the
        // block's left edge, which drew the piece half outside its cells.)
        const engine::Vec2 middle = (board.blocks[cells[0]].position + board.blocks[cells[3]].position) * 0.5f;
        GameElement* big = newElement(FireStack, 0, middle);
        if (big == nullptr) continue;
        board.fireStacks[big] = cells;
        for (int part = 0; part < 4; ++part) {
            Block& block = board.blocks[cells[part]];
            // The parts have status 1 to 4 in the order of the list; 0 is kept for the big piece.
            block.enabled = true;
            // A piece the file put on one of these cells gives way; it is on no
            // layer yet, so dropping the pointer lets it go.
            block.element = newElement(FireStack, part + 1, block.position);
        }
    }
}

// Needs the cells' final pieces, so it comes after they are built. A cell beside two eels is
// listed twice, and the status check leaves it alone the second time.
void GameScene::electrifyEelNeighbours() {
    for (int index : _eelNeighbours) {
        GameElement* element = board.blocks[index].element;
        if (element != nullptr && isFishElement(element->getElementType()) &&
            element->getElementStatus() != FishStatus::Electrified) {
            element->setElementStatus(FishStatus::Electrified, false, 0);
        }
    }
}

void GameScene::findSnailWays() {
    for (std::vector<int>& trail : board.snailWays) {
        // A trail whose search fails keeps only its start cell.
        if (!findSnailWay(trail, _trailCells, _trailEnds)) trail.resize(1);
    }
}

// Starts a search at each belt end and keeps the path only when findConveyor() accepts it. Belt
// layers on no kept path stay hidden, as buildCell() left them.
void GameScene::findConveyors() {
    for (const auto& [endIndex, direction] : _beltEnds) {
        std::vector<int> path{endIndex};
        if (findConveyor(path, _beltCells, _beltEnds)) board.conveyors.push_back(std::move(path));
    }
    for (const std::vector<int>& belt : board.conveyors) {
        for (std::size_t i = 0; i < belt.size(); ++i) {
            for (GameElement* layer : board.blocks[belt[i]].subElements) {
                if (layer->getElementType() != Conveyor) continue;
                layer->setVisible(true);
                // Counts along the belt, not the board: the second, fourth and so on of its cells
                // get this call.
                if (i % 2 == 1) layer->starAnimation(true);
            }
        }
    }
}
