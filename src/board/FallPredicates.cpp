// What may fall where: the tests the fall phase asks about pieces and cells.
#include <algorithm>

#include "board/GameScene.h"
#include "element/GameElement.h"

namespace {

bool hasLayerWithStatus(const GameScene::Block& block, ElementType kind, int status) {
    return std::any_of(block.subElements.begin(), block.subElements.end(), [kind, status](GameElement* layer) {
        return layer->getElementType() == kind && layer->getElementStatus() == status;
    });
}

bool isExitMouth(const GameScene::Block& block) {
    return hasLayerWithStatus(block, Channel, static_cast<int>(ChannelType::Out));
}

}  // namespace

bool GameScene::isCanForFull(const Block& block) const {
    if (!block.enabled || block.element == nullptr) return false;
    const ElementType kind = block.element->getElementType();
    const bool falls = isFishElement(kind) || kind == Hedgehog || kind == CoralSeed || kind == Numismatics ||
                       kind == Butterfly || kind == BlackPearl;
    if (!falls) return false;
    if (isFishElement(kind) && block.element->getElementStatus() == FishStatus::Electrified) return false;
    return std::none_of(block.subElements.begin(), block.subElements.end(), [](GameElement* layer) {
        const ElementType layerKind = layer->getElementType();
        return layerKind == SeaGrass || (layerKind == Door && layer->getElementStatus() == 0);
    });
}

bool GameScene::isCanAutoMoveTo(int from, int to, bool viaPortal) const {
    const int count = static_cast<int>(blocks.size());
    if (from < 0 || from >= count || to < 0 || to >= count) return false;
    const Block& target = blocks[to];
    if (!target.enabled || target.element != nullptr || isBlockClosedDoor(target)) return false;
    if (viaPortal) return true;
    if (isExitMouth(target)) return false;
    if (!isCanSwap(from, to)) return false;

    const Block& source = blocks[from];
    const bool diagonal = target.row == source.row - 1 && (target.col == source.col - 1 || target.col == source.col + 1);
    if (!diagonal) return true;
    // Around the corner: past the cell beside the source (above the target) or
    // the cell below the source (beside the target).
    const int width = static_cast<int>(mapSize.width);
    const int besideSource = to + width;
    const int belowSource = from - width;
    return (isCanSwap(from, besideSource) && isCanSwap(besideSource, to)) ||
           (isCanSwap(from, belowSource) && isCanSwap(belowSource, to));
}

bool GameScene::isNearbyCanForFull(int cell) const {
    return isNearbyCanForFull(cell, static_cast<int>(blocks.size()));
}

// `depth` bounds the search: portals can lead the chain of suppliers round in
// a circle.
bool GameScene::isNearbyCanForFull(int cell, int depth) const {
    if (cell < 0 || cell >= static_cast<int>(blocks.size()) || depth < 0) return false;
    const Block& block = blocks[cell];
    if (!block.enabled) return false;
    const int width = static_cast<int>(mapSize.width);
    const int height = static_cast<int>(mapSize.height);
    if (block.row >= 1 && !isCanSwap(cell, cell - width)) return false;
    if (block.element != nullptr) return isCanForFull(block);
    if (block.row == height - 1) return true;
    if (isExitMouth(block) && !isBlockClosedDoor(block) && isSuppliedThroughPortal(cell, depth - 1)) return true;
    return isNearbyCanForFull(cell + width, depth - 1);
}

bool GameScene::isSuppliedThroughPortal(int exitCell, int depth) const {
    if (depth < 0) return false;
    const int entryCell = portalPartner(exitCell, ChannelType::Out);
    if (entryCell < 0) return false;
    const Block& in = blocks[entryCell];
    if (!in.enabled) return false;
    if (in.element != nullptr) return isCanForFull(in);
    const int height = static_cast<int>(mapSize.height);
    return in.row < height - 1 && isNearbyCanForFull(in.index + static_cast<int>(mapSize.width), depth - 1);
}

int GameScene::portalPartner(int cell, ChannelType role) const {
    const ChannelType other = role == ChannelType::In ? ChannelType::Out : ChannelType::In;
    for (const auto& [group, mouths] : channels) {
        auto mine = mouths.find(role);
        if (mine == mouths.end() || mine->second != cell) continue;
        auto partner = mouths.find(other);
        return partner == mouths.end() ? -1 : partner->second;
    }
    return -1;
}
