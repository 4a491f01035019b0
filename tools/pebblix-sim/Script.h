// What the script-reading commands (`replay`, `app`) share: the words of a
// line, numbers, and the board commands that act on the level being played.
#pragma once

#include <string>
#include <vector>

class Simulation;

std::vector<std::string> splitWords(const std::string& line);
std::string joinWords(const std::vector<std::string>& words);
// A whole decimal number and nothing else.
bool parseNumber(const std::string& text, long& value);
// Sets the message for a command given the wrong arguments; returns false.
bool wrongArgs(const std::string& usage, std::string& error);

enum class BoardCommand {
    None,  // not a board command
    Done,
    Bad,   // a board command with a fault; the message is set
};
// tap R C, drag R C up|down|left|right, swap R1 C1 R2 C2, prop T on the level
// being played. Nothing runs when the command is bad.
BoardCommand runBoardCommand(Simulation& sim, const std::vector<std::string>& words, std::string& error);
