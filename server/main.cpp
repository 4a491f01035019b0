/*
 * Passes the arguments after the program name to serverMain and returns its result as the exit
 * code.
 */
#include <string>
#include <vector>

#include "CommandLine.h"

int main(int argc, char** argv) {
    return gameserver::serverMain(std::vector<std::string>(argv + 1, argv + argc));
}
