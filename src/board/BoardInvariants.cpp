// Consistency of the board model at rest: every piece stands in exactly one
// cell and is drawn there, layers belong to one cell, holes stay empty.
#include <string>
#include <unordered_map>

#include "board/GameScene.h"
#include "element/GameElement.h"

namespace {

// Walks the cells once, noting in a map which cell claims each element, then goes through the
// element layer's children to find pieces that no cell claimed. A fault doesn't end the walk: it
// adds a line of text, so one call reports everything it finds and an empty string means that no
// fault was found. The model is only read.
std::string cellName(const GameScene::Block& block) {
    return "cell " + std::to_string(block.index) + " (row " + std::to_string(block.row) + ", col " +
           std::to_string(block.col) + ")";
}

}  // namespace

std::string GameScene::checkBoardInvariants() const {
    std::string faults;
    const auto fault = [&faults](const std::string& text) { faults += text + "\n"; };
    // Pieces and layers share this map, so an element that is a piece in one cell and a layer in
    // another is caught as well. The first cell stays the owner, and the later one reports the
    // clash.
    std::unordered_map<const GameElement*, int> owner;

    for (const Block& block : board.blocks) {
        const std::string name = cellName(block);
        // What a hole holds is not entered as owned, so a piece left there is reported again below
        // if it is still on the element layer.
        if (!block.enabled) {
            if (block.element != nullptr) fault(name + ": a hole holds a piece");
            if (!block.subElements.empty()) fault(name + ": a hole holds layers");
            continue;
        }
        if (const GameElement* piece = block.element) {
            auto [found, fresh] = owner.emplace(piece, block.index);
            if (!fresh) fault(name + ": its piece is also in cell " + std::to_string(found->second));
            if (piece->getParent() != layers.elementLayer) fault(name + ": its piece is not on the element layer");
            // Half a unit of slack absorbs rounding; a piece still on its way to the cell is
            // reported.
            if (piece->getPosition().distance(block.position) > 0.5f) fault(name + ": its piece stands elsewhere");
            // Ice of status 3 and up is a cell's piece, and status 2 and below is a layer.
            if (piece->getElementType() == IceBlock && piece->getElementStatus() < 3)
                fault(name + ": an ice layer stands as its piece");
        }
        for (const GameElement* layer : block.subElements) {
            if (layer == nullptr) {
                fault(name + ": an empty layer entry");
                continue;
            }
            auto [found, fresh] = owner.emplace(layer, block.index);
            if (!fresh) fault(name + ": a layer also belongs to cell " + std::to_string(found->second));
            if (layer->getParent() != layers.boardLayer && layer->getParent() != layers.topLayer)
                fault(name + ": a layer is not on the board");
            if (layer->getElementType() == IceBlock && layer->getElementStatus() > 2)
                fault(name + ": an ice block stands as a layer");
        }
    }

    if (layers.elementLayer != nullptr) {
        for (engine::Node* child : layers.elementLayer->getChildren()) {
            const auto* piece = dynamic_cast<const GameElement*>(child);
            if (piece == nullptr) continue;
            if (owner.count(piece) == 0)
                fault("a " + std::to_string(static_cast<int>(piece->getElementType())) +
                      " piece on the element layer belongs to no cell");
        }
    }
    return faults;
}
