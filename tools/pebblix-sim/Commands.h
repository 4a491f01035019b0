// The subcommands of pebblix-sim; each takes the arguments after its name and
// returns the exit status (2 for a bad level file or bad arguments).
#pragma once

#include <string>
#include <vector>

int runLevelCommand(const std::vector<std::string>& args);
int runReplayCommand(const std::vector<std::string>& args);
int runAutoplayCommand(const std::vector<std::string>& args);
int runAppCommand(const std::vector<std::string>& args);

// Prints "pebblix-sim: <message>" on stderr and returns 2.
int fail(const std::string& message);
