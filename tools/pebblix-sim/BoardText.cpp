/*
 * Turns a level scene into a text report: a summary of size, moves, targets and rates, then a grid
 * of short codes, then a list of cells with their layers, and last the walls, trails, belts,
 * portals and other fixtures. describeBoard appends each section to one stream, while the small
 * helpers put types and cell indexes into words. Cells are numbered row by row, index = row *
 * width + column, and both the grid and the helpers depend on it. Walls, portals, 2x2 obstacles,
 * eel houses and pearl columns are put in order first, so their storage order does not show.
 */
#include "BoardText.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

#include "board/GameScene.h"
#include "board/GameUtils.h"
#include "element/GameElement.h"

namespace {

// Short names of the pieces for the grid.
std::string shortName(int type) {
    static const std::map<int, const char*> names = {
        {FishRed, "R"},       {FishGreen, "G"},    {FishBlue, "B"},         {FishYellow, "Y"},
        {FishPurple, "P"},    {FishWhite, "W"},    {Hedgehog, "Hh"},        {Shark, "Sk"},
        {IceBlock, "Ic"},     {HermitCrab, "Cr"},  {ElectricEel, "El"},     {Shell, "Sh"},
        {CoralSeed, "Cs"},    {TortoiseEgg, "Eg"}, {Numismatics, "$"},      {Snail, "Sn"},
        {SeaGrassStack, "Gs"}, {FireStack, "Fs"},  {Butterfly, "Bf"},       {BlackPearl, "Bp"},
        {Venom, "Vn"},        {Octopus, "Oc"},     {Jellyfish, "Jf"},       {JellyfishPink, "Jp"},
        {JellyfishColor, "Jc"},
    };
    // A type without a short name still prints, as "?" and its number, so a new kind of piece
    // shows up in the grid instead of failing.
    auto found = names.find(type);
    return found == names.end() ? "?" + std::to_string(type) : found->second;
}

std::string propName(int prop) {
    static const char* const words[] = {"Defibrillator", "Sonar", "Depressant", "Torch", "Hammer", "Incubator",
                                        "Shovel", "Somnifacient", "Spongia", "Psychedelic", "Sucker", "Weeder"};
    // Looks the number up backwards by asking GameUtils for the type of each word, so the numbers
    // are not repeated here. A prop that matches no word prints as its bare number, or "none" for
    // 0.
    for (const char* word : words) {
        if (GameUtils::propsTypeFromWord(word) == prop) return std::string(word) + " (" + std::to_string(prop) + ")";
    }
    return prop == 0 ? "none" : std::to_string(prop);
}

// The element is dereferenced unchecked, so a caller has to rule out null first, as the cell list
// does for a cell's main piece.
std::string piece(const GameElement* element) {
    return GameUtils::elementTypeName(element->getElementType()) + " " + std::to_string(element->getElementStatus());
}

// On a board 9 wide, index 20 gives "(2,2)".
std::string cellName(const GameScene& scene, int index) {
    const int width = static_cast<int>(scene.board.mapSize.width);
    return "(" + std::to_string(index / width) + "," + std::to_string(index % width) + ")";
}

std::string cellList(const GameScene& scene, const std::vector<int>& cells) {
    std::string out;
    for (int index : cells) out += (out.empty() ? "" : " ") + cellName(scene, index);
    return out;
}

// Takes a copy, so sorting leaves the scene's own column order alone.
std::string columnList(std::vector<int> columns) {
    if (columns.empty()) return "none";
    std::sort(columns.begin(), columns.end());
    std::string out;
    for (int column : columns) out += (out.empty() ? "" : ", ") + std::to_string(column);
    return out;
}

}  // namespace

std::string describeBoard(const GameScene& scene, const std::string& title) {
    std::ostringstream out;
    const int width = static_cast<int>(scene.board.mapSize.width);
    const int height = static_cast<int>(scene.board.mapSize.height);
    out << title << ": " << width << " x " << height << " cells, " << scene.flow.steps << " moves\n";

    out << "targets:";
    if (scene.flow.targets.empty()) out << " none";
    // Starts as a space and turns into a comma after the first entry, so no comma leads or trails
    // the list.
    const char* separator = " ";
    for (const auto& [kind, target] : scene.flow.targets) {
        out << separator << GameUtils::elementTypeName(kind) << " " << target.required;
        separator = ", ";
    }
    out << "\nrates:";
    separator = " ";
    // Types and rates are parallel lists: the rate at i belongs to the type at i, so there must be
    // at least as many rates as types.
    for (std::size_t i = 0; i < scene.board.elementTypes.size(); ++i) {
        char rate[32];
        std::snprintf(rate, sizeof rate, "%g", scene.board.elementRates[i]);
        out << separator << GameUtils::elementTypeName(scene.board.elementTypes[i]) << " " << rate << "%";
        separator = ", ";
    }
    out << "\nlevel prop: " << propName(scene.props.levelProp) << "\n";
    out << "pearl entry columns: " << columnList(scene.board.pearlCreatorColumns)
        << "; pearl collector columns: " << columnList(scene.board.pearlCollectorColumns) << "\n";

    out << "board, top row first (. hole, * layers under or over the piece):\n";
    // Row 0 is the bottom of the board, so the rows are printed from the highest index down.
    for (int row = height - 1; row >= 0; --row) {
        char label[16];
        std::snprintf(label, sizeof label, "%3d |", row);
        out << label;
        for (int col = 0; col < width; ++col) {
            const GameScene::Block& block = scene.board.blocks[row * width + col];
            // A dot stays for a disabled cell, and "-" marks an enabled cell without a piece. A
            // red fish of status 0 prints as "R0", or "R0*" when the cell has layers.
            std::string text = ".";
            if (block.enabled && block.element != nullptr) {
                text = shortName(block.element->getElementType()) + std::to_string(block.element->getElementStatus());
            } else if (block.enabled) {
                text = "-";
            }
            if (!block.subElements.empty()) text += "*";
            // Pads to five characters but never cuts: a longer code keeps its full text and pushes
            // the rest of its row to the right. With the leading space this matches the six
            // characters of each column number under the grid.
            text.resize(std::max<std::size_t>(text.size(), 5), ' ');
            out << " " << text;
        }
        out << "\n";
    }
    out << "    +";
    for (int col = 0; col < width; ++col) {
        char column[16];
        std::snprintf(column, sizeof column, " %-5d", col);
        out << column;
    }
    out << "\n";

    out << "cells (row,col):\n";
    // Names each cell by its own index field, while the grid above goes by its position in the
    // list.
    for (const GameScene::Block& block : scene.board.blocks) {
        if (!block.enabled) continue;
        out << "  " << cellName(scene, block.index) << " " << (block.element ? piece(block.element) : "empty");
        if (!block.subElements.empty()) {
            out << " | layers:";
            for (std::size_t i = 0; i < block.subElements.size(); ++i) {
                out << (i ? ", " : " ") << piece(block.subElements[i]);
            }
        }
        out << "\n";
    }

    std::vector<std::pair<int, int>> walls;
    // The smaller cell goes first in each pair, so a wall recorded from both sides, 3 to 4 and 4
    // to 3, becomes (3,4) twice. Sorting brings the two together, which unique needs in order to
    // drop one.
    for (const auto& [from, others] : scene.board.walls) {
        for (int to : others) walls.emplace_back(std::min(from, to), std::max(from, to));
    }
    std::sort(walls.begin(), walls.end());
    walls.erase(std::unique(walls.begin(), walls.end()), walls.end());
    out << "walls:";
    if (walls.empty()) out << " none";
    for (const auto& [a, b] : walls) out << " " << cellName(scene, a) << "|" << cellName(scene, b);
    out << "\n";

    for (const auto& trail : scene.board.snailWays) out << "snail trail: " << cellList(scene, trail) << "\n";
    for (const auto& belt : scene.board.conveyors) out << "conveyor belt: " << cellList(scene, belt) << "\n";
    // Copied into ordered maps so that the portals come out by ascending group number.
    std::map<int, std::map<ChannelType, int>> portals(scene.board.channels.begin(), scene.board.channels.end());
    for (const auto& [group, mouths] : portals) {
        out << "portal " << group << ":";
        for (const auto& [role, index] : mouths) {
            out << (role == ChannelType::In ? " in " : " out ") << cellName(scene, index);
        }
        out << "\n";
    }
    std::vector<std::vector<int>> stacks;
    // Only the cells are kept, not the key, and the obstacles are then ordered by their cell
    // lists.
    for (const auto& [big, cells] : scene.board.fireStacks) stacks.push_back(cells);
    std::sort(stacks.begin(), stacks.end());
    for (const auto& cells : stacks) out << "2x2 obstacle: " << cellList(scene, cells) << "\n";
    // Sorted as a copy, because the scene is const.
    std::vector<int> houses = scene.board.emptyEelHouses;
    std::sort(houses.begin(), houses.end());
    if (!houses.empty()) out << "empty eel houses: " << cellList(scene, houses) << "\n";
    if (scene.board.butterflyCatcher != nullptr) out << "butterfly catcher: yes\n";
    return out.str();
}
