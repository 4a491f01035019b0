// The obstacles' turn, once per move after the board has settled without a
// match: doors swing on their odd turns, ringed fish change colour, sleeping
// octopuses count down, then butterflies, sharks, jellyfish, venom and sea-grass
// stacks act in that order. A piece behind a door that was closed when the turn
// began sits the turn out.
#include "board/GameScene.h"
#include "element/GameElement.h"
#include "turn/TurnCounter.h"

bool GameScene::obstacleTurn() {
    bool acted = false;
    std::vector<int> sharks;
    std::vector<int> stacks;
    std::vector<int> butterflies;
    std::vector<int> jellyfish;
    std::vector<int> spreaders;

    for (Block& block : board.blocks) {
        bool closed = false;
        for (GameElement* layer : block.subElements) {
            if (layer->getElementType() != Door) continue;
            if (layer->getElementStatus() == 0) closed = true;
            if (turn::countTurn(layer) % 2 == 1) {
                layer->starAnimation(true);
                acted = true;
            }
        }
        GameElement* piece = block.element;
        if (closed || piece == nullptr) continue;
        const ElementType kind = piece->getElementType();
        const int status = piece->getElementStatus();
        if (isFishElement(kind)) {
            if (status == FishStatus::ColoredRing) {
                piece->starAnimation(true);
                acted = true;
            }
            continue;
        }
        switch (kind) {
            case Shark: sharks.push_back(block.index); break;
            case SeaGrassStack: stacks.push_back(block.index); break;
            case Butterfly: butterflies.push_back(block.index); break;
            case Jellyfish:
            case JellyfishPink:
            case JellyfishColor: jellyfish.push_back(block.index); break;
            case Octopus:
                if (status == 1) {
                    // Asleep: the tag counts the turns it still sleeps.
                    if (turn::sleepOneTurn(piece)) piece->setElementStatus(0, false, 0);
                    break;
                }
                [[fallthrough]];
            case Venom:
                if (!turn.venomCleared) spreaders.push_back(block.index);
                break;
            default: break;
        }
    }

    if (moveButterflies(butterflies)) acted = true;
    if (moveSharks(sharks)) acted = true;
    if (moveJellyfish(jellyfish)) acted = true;
    if (spreadVenom(spreaders)) acted = true;
    if (shootSeaGrass(stacks)) acted = true;
    return acted;
}
