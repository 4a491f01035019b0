// What each special prop does to the board at level start. Every effect walks
// the cells in index order; a board without the prop's kind is left as it is.
// Targets count exactly as they do during play.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "services/audio/VeskoAudioEngine.h"

namespace {

// applySpecialProp turns one prop type into a single pass over the board. Depending on the prop, a
// piece gets a new status at once, takes an ordinary hit through clearingAffect, or leaves through
// realizeTarget; thawIce mixes all three, and turnPlainFishWhite swaps pieces. The flashes only
// run alongside: the board data has already changed while they play, though a new white fish stays
// hidden until its flash ends.
constexpr int kPsychedelicCount = 10;
// A sleeping pill keeps a creature asleep through three obstacle turns; it
// wakes at the fourth.
constexpr int kSleepTurns = 4;

}  // namespace

void GameScene::applySpecialProp(PropsType type) {
    // Each call starts with an empty hit set, so nothing carries over from cell to cell. Unlike
    // the anchor's hit, no clearOver follows here.
    const auto asCleared = [this](int cell) {
        std::unordered_set<int> hitSet;
        clearingAffect(cell, hitSet, true);
    };
    const auto kindAt = [this](int cell) {
        const GameElement* piece = board.blocks[cell].element;
        // An empty cell reports Random, so the loops can compare kinds without a null test of
        // their own.
        return piece == nullptr ? Random : piece->getElementType();
    };
    // Dereferences the piece, so it may be asked only after kindAt has matched; the order of the
    // || tests below sees to that.
    const auto statusAt = [this](int cell) { return board.blocks[cell].element->getElementStatus(); };
    const int count = static_cast<int>(board.blocks.size());

    switch (type) {
        case PropsType::Defibrillator:
            for (int cell = 0; cell < count; ++cell) {
                if (kindAt(cell) != Hedgehog || statusAt(cell) > 1) continue;
                // Statuses 0 and 1 go up to 1 and 2; a hedgehog at 2 is passed over by the test
                // above.
                board.blocks[cell].element->setElementStatus(statusAt(cell) + 1, true, 0);
            }
            break;
        case PropsType::Sonar:
        case PropsType::Depressant: {
            const int from = type == PropsType::Sonar ? FishStatus::Electrified : FishStatus::Sad;
            for (int cell = 0; cell < count; ++cell) {
                if (!isFishElement(kindAt(cell)) || statusAt(cell) != from) continue;
                board.blocks[cell].element->setElementStatus(FishStatus::Plain, true,
                                                       from == FishStatus::Sad ? FishStatus::Sad : 0);
                flashCell(cell);
            }
            break;
        }
        case PropsType::Torch: thawIce(); break;
        case PropsType::Hammer:
        case PropsType::Incubator: {
            const ElementType kind = type == PropsType::Hammer ? HermitCrab : TortoiseEgg;
            for (int cell = 0; cell < count; ++cell) {
                if (kindAt(cell) != kind) continue;
                flashCell(cell);
                asCleared(cell);
            }
            break;
        }
        case PropsType::Shovel:
            for (Block& block : board.blocks) {
                std::vector<GameElement*> grass;
                // The pointers are saved while they are tested, because the tail that remove_if
                // leaves behind has unspecified contents. A list of ice, grass, grass becomes ice
                // alone, with two pointers in `grass`.
                auto kept = std::remove_if(block.subElements.begin(), block.subElements.end(), [&grass](GameElement* l) {
                    if (l->getElementType() != SeaGrass) return false;
                    grass.push_back(l);
                    return true;
                });
                block.subElements.erase(kept, block.subElements.end());
                for (GameElement* layer : grass) realizeTarget(layer, false);
            }
            break;
        case PropsType::Somnifacient:
            for (int cell = 0; cell < count; ++cell) {
                if (kindAt(cell) != Shark && kindAt(cell) != Octopus) continue;
                flashCell(cell);
                GameElement* piece = board.blocks[cell].element;
                piece->setElementStatus(1, true, 0);
                // The tag holds the turns of sleep on the piece itself, next to the status 1 that
                // marks it asleep.
                piece->setTag(kSleepTurns);
            }
            break;
        case PropsType::Spongia:
            for (int cell = 0; cell < count; ++cell) {
                const ElementType kind = kindAt(cell);
                if (kind != Jellyfish && kind != JellyfishPink && kind != JellyfishColor) continue;
                flashCell(cell);
                asCleared(cell);
            }
            break;
        case PropsType::Psychedelic: turnPlainFishWhite(); break;
        case PropsType::Sucker:
            for (int cell = 0; cell < count; ++cell) {
                if (kindAt(cell) == Venom) asCleared(cell);
            }
            break;
        case PropsType::Weeder:
            for (int cell = 0; cell < count; ++cell) {
                if (kindAt(cell) != Snail) continue;
                flashCell(cell);
                board.blocks[cell].element->setElementStatus(1, true, 0);
            }
            break;
        default: break;
    }
}

// The torch thaws the first ice layer of every cell by one stage, and hits
// every ice block that fills a cell.
void GameScene::thawIce() {
    for (Block& block : board.blocks) {
        auto ice = std::find_if(block.subElements.begin(), block.subElements.end(),
                                [](const GameElement* layer) { return layer->getElementType() == IceBlock; });
        if (ice != block.subElements.end()) {
            // Copied out first, since the erase below makes the iterator invalid.
            GameElement* layer = *ice;
            const int status = layer->getElementStatus();
            // One stage per torch: status 2 becomes 1, 1 becomes 0, and a layer already at 0
            // leaves the cell.
            if (status == 0) {
                block.subElements.erase(ice);
                realizeTarget(layer, false);
            } else {
                layer->setElementStatus(status - 1, true, 0);
            }
            VeskoAudioEngine::getInstance()->playEffectOneByOne("breakice_2", 1.f);
        }
        // Tested apart from the layers, so a cell with both has its layer thawed and its block hit
        // as well.
        if (block.element != nullptr && block.element->getElementType() == IceBlock) {
            std::unordered_set<int> hitSet;
            clearingAffect(block.index, hitSet, true);
        }
    }
}

// Up to ten plain fish, chosen at random, become white fish: the new fish waits
// hidden in the cell while the old one flashes away.
void GameScene::turnPlainFishWhite() {
    std::vector<int> plain;
    for (const Block& block : board.blocks) {
        const GameElement* piece = block.element;
        if (piece != nullptr && isFishElement(piece->getElementType()) &&
            piece->getElementStatus() == FishStatus::Plain)
            plain.push_back(block.index);
    }
    shuffleCells(plain);
    // The minimum matters both ways: 25 candidates are cut to 10, while 6 stay 6 instead of being
    // filled up with zeros, which would mean cell 0.
    plain.resize(std::min<std::size_t>(plain.size(), kPsychedelicCount));
    for (int cell : plain) {
        Block& block = board.blocks[cell];
        // Keeps the old fish alive until the flash callback removes it, as the cell lets go of it
        // below.
        engine::RefPtr<GameElement> old = block.element;
        GameElement* fresh = GameElement::create();
        fresh->setElement(FishWhite, FishStatus::Plain);
        fresh->setPosition(block.position);
        fresh->setVisible(false);
        layers.elementLayer->addChild(fresh);
        // From here on the board holds the white fish, though the player still sees the old one.
        block.element = fresh;
        forgetElement(old.get());
        engine::RefPtr<GameElement> freshRef = fresh;
        flashCell(cell, [old, freshRef] {
            old->removeFromParent();
            freshRef->setVisible(true);
        });
    }
}
