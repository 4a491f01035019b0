// What may fall where: the tests the fall phase asks about pieces and cells.
//
// During a fall phase the layers of the cells do not change, so the phase
// reads what it needs of them (portal mouths, closed doors, sea grass) once;
// outside a phase every test looks at the layers themselves.
#include <algorithm>

#include "board/GameScene.h"
#include "element/GameElement.h"

namespace {

// Each value is its own bit, so one byte holds whatever mix of layers a cell has: an exit mouth
// behind a closed door reads 2 | 4 = 6.
enum LayerFlag : uint8_t {
    kEntryMouth = 1,
    kExitMouth = 2,
    kClosedDoor = 4,
    kSeaGrass = 8,
};

bool fallingKind(ElementType kind) {
    return isFishType(kind) || kind == Hedgehog || kind == CoralSeed || kind == Numismatics || kind == Butterfly ||
           kind == BlackPearl;
}

}  // namespace

// The bits come from the noted table while it is filled, which is only during computeFall, and
// from the layers otherwise. A layer changed while the table stands would go unnoticed here.
uint8_t GameScene::layerFlags(const Block& block) const {
    if (!_layerFlags.empty()) return _layerFlags[static_cast<std::size_t>(block.index)];
    uint8_t flags = 0;
    for (const GameElement* layer : block.subElements) {
        const ElementType kind = layer->getElementType();
        const int status = layer->getElementStatus();
        // A channel of any status other than In counts as an exit mouth.
        if (kind == Channel) flags |= status == static_cast<int>(ChannelType::In) ? kEntryMouth : kExitMouth;
        if (kind == Door && status == 0) flags |= kClosedDoor;
        if (kind == SeaGrass) flags |= kSeaGrass;
    }
    return flags;
}

void GameScene::readLayerFlags() {
    // The old table must go first, since layerFlags would otherwise answer from it instead of
    // reading the layers.
    _layerFlags.clear();
    // The bits are gathered in a local list because layerFlags takes a non-empty _layerFlags as
    // complete. Filling the member directly would make the second cell look up entry 1 of a table
    // holding one entry.
    std::vector<uint8_t> flags;
    flags.reserve(board.blocks.size());
    for (const Block& block : board.blocks) flags.push_back(layerFlags(block));
    _layerFlags = std::move(flags);
}

bool GameScene::isPortalEntry(const Block& block) const { return (layerFlags(block) & kEntryMouth) != 0; }
bool GameScene::isPortalExit(const Block& block) const { return (layerFlags(block) & kExitMouth) != 0; }

bool GameScene::noWallBetween(int a, int b) const { return board.walls.empty() || isCanSwap(a, b); }

// Looks only at the cell and its own piece; whether there is room to move to is for
// isCanAutoMoveTo.
bool GameScene::isCanForFull(const Block& block) const {
    if (!block.enabled || block.element == nullptr) return false;
    const ElementType kind = block.element->getElementType();
    if (!fallingKind(kind)) return false;
    // The status is compared only for fish, because the same number means something else on other
    // kinds, such as the growth of a hedgehog.
    if (isFishType(kind) && block.element->getElementStatus() == FishStatus::Electrified) return false;
    return (layerFlags(block) & (kClosedDoor | kSeaGrass)) == 0;
}

// Judges the target and the way to it, not whether the source holds a piece that may leave;
// sweepCell asks isCanForFull for that first.
bool GameScene::isCanAutoMoveTo(int from, int to, bool viaPortal) const {
    const int count = static_cast<int>(board.blocks.size());
    if (from < 0 || from >= count || to < 0 || to >= count) return false;
    const Block& target = board.blocks[static_cast<std::size_t>(to)];
    if (!target.enabled || target.element != nullptr) return false;
    const uint8_t flags = layerFlags(target);
    // The door test stands before the portal return, so a closed door stops a portal passage too,
    // while walls do not.
    if (flags & kClosedDoor) return false;
    if (viaPortal) return true;
    // An exit mouth takes pieces only through its portal, never from a neighbouring cell.
    if (flags & kExitMouth) return false;
    if (!noWallBetween(from, to)) return false;

    const Block& source = board.blocks[static_cast<std::size_t>(from)];
    const bool diagonal = target.row == source.row - 1 && (target.col == source.col - 1 || target.col == source.col + 1);
    if (!diagonal) return true;
    // Around the corner: past the cell beside the source (above the target) or
    // the cell below the source (beside the target).
    const int width = static_cast<int>(board.mapSize.width);
    // With a width of 9, a slide from 20 (row 2, column 2) to 10 (row 1, column 1) has 19 beside
    // the source and 11 below it. One way round the corner without walls is enough.
    const int besideSource = to + width;
    const int belowSource = from - width;
    return (noWallBetween(from, besideSource) && noWallBetween(besideSource, to)) ||
           (noWallBetween(from, belowSource) && noWallBetween(belowSource, to));
}

// Starts the search with the cell count as its depth. The fall sweep's touchSuppliers follows the
// same links backwards, so if this search came to read further cells, they would have to be marked
// there as well, or computeFall would skip visits whose outcome had changed.
bool GameScene::isNearbyCanForFull(int cell) const {
    return isNearbyCanForFull(cell, static_cast<int>(board.blocks.size()));
}

// `depth` bounds the search: portals can lead the chain of suppliers round in
// a circle.
bool GameScene::isNearbyCanForFull(int cell, int depth) const {
    if (cell < 0 || cell >= static_cast<int>(board.blocks.size()) || depth < 0) return false;
    const Block& block = board.blocks[static_cast<std::size_t>(cell)];
    if (!block.enabled) return false;
    const int width = static_cast<int>(board.mapSize.width);
    const int height = static_cast<int>(board.mapSize.height);
    // A wall under the cell cuts off the supply whatever stands above. Row 0 has no cell below, so
    // the test is left out there.
    if (block.row >= 1 && !noWallBetween(cell, cell - width)) return false;
    // The first piece met on the way up settles the answer: one that cannot fall blocks everything
    // above it.
    if (block.element != nullptr) return isCanForFull(block);
    if (block.row == height - 1) return true;
    const uint8_t flags = layerFlags(block);
    if ((flags & kExitMouth) && !(flags & kClosedDoor) && isSuppliedThroughPortal(cell, depth - 1)) return true;
    return isNearbyCanForFull(cell + width, depth - 1);
}

// Continues the supply search on the entry side: a piece on the entry mouth decides, and an empty
// mouth passes the question to the cell above it. Both functions lower the depth on every hop, so
// a ring of portals ends in false.
bool GameScene::isSuppliedThroughPortal(int exitCell, int depth) const {
    if (depth < 0) return false;
    const int entryCell = portalPartner(exitCell, ChannelType::Out);
    if (entryCell < 0) return false;
    const Block& in = board.blocks[static_cast<std::size_t>(entryCell)];
    if (!in.enabled) return false;
    if (in.element != nullptr) return isCanForFull(in);
    const int height = static_cast<int>(board.mapSize.height);
    return in.row < height - 1 && isNearbyCanForFull(in.index + static_cast<int>(board.mapSize.width), depth - 1);
}

// Looks the cell up under its own role, so a cell that is only the other kind of mouth finds
// nothing. The first group that matches decides, even when its partner is absent.
int GameScene::portalPartner(int cell, ChannelType role) const {
    const ChannelType other = role == ChannelType::In ? ChannelType::Out : ChannelType::In;
    for (const auto& [group, mouths] : board.channels) {
        auto mine = mouths.find(role);
        if (mine == mouths.end() || mine->second != cell) continue;
        auto partner = mouths.find(other);
        return partner == mouths.end() ? -1 : partner->second;
    }
    return -1;
}
