// What the script-reading commands (`replay`, `app`) share: the words of a
// line, numbers, and the board commands that act on the level being played.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/Simulation.h"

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

// --seed N and --script FILE|-, which every script command takes.
enum class ScriptOption {
    None,   // args[i] is neither
    Taken,  // read; i is on its value
    Bad,    // the message is set
};
ScriptOption parseScriptOption(const std::vector<std::string>& args, std::size_t& i, std::optional<uint32_t>& seed,
                               std::string& script, std::string& error);

// The script a command reads: a file, or standard input for "-".
class ScriptInput {
public:
    // False, with the message, when the file cannot be read.
    bool open(const std::string& script, std::string& error);
    std::istream& stream();
    // How messages name it: the file, or "script".
    const std::string& name() const { return _name; }

private:
    std::ifstream _file;
    bool _standardInput = true;
    std::string _name = "script";
};

// A fresh writable folder unless $PEBBLIX_WRITABLE_DIR names one, so that the
// player's own state is neither read nor changed. False when it cannot be made.
bool makeWritableFolder(std::optional<TemporaryFolder>& folder, const std::string& prefix);

// What a script command does with each line.
struct ScriptSteps {
    // Runs the command; false (with the message) for a bad one.
    std::function<bool(const std::vector<std::string>& words, std::string& error)> run;
    // The game came to rest after it; else what keeps it busy.
    std::function<bool()> rested;
    std::function<std::string()> activity;
    // The state printed after it.
    std::function<std::string(const std::vector<std::string>& words)> state;
};
// Reads the script line by line (blank lines and comments skipped), runs each
// command and prints its state as one JSON line. 0, or 2 naming the line of a
// bad command.
int runScript(ScriptInput& input, const ScriptSteps& steps);
