// The command line of pebblix-server:
//   pebblix-server [--listen HOST:PORT] [--db sqlite:PATH | --db postgresql://...]
//                  [--cert PEM --key PEM] [--switches status=0,ghbs=1,ihbs=1,gss=1]
//                  [--audit FILE|-] [--web DIR] [--rate-limits on|off] [--until-stdin-closes]
//   pebblix-server admin [--db ...] COMMAND ...
#pragma once

#include <string>
#include <vector>

#include "GameServer.h"

namespace gameserver {

struct ServerOptions {
    ServerConfig config;
    std::string db;          // empty: the SQLite file in the default data folder
    bool help = false;
    bool untilStdinCloses = false;
};

// Exit statuses.
constexpr int kExitFailure = 1;  // the database, the address or the certificate failed
constexpr int kExitUsage = 2;    // bad flags

// Parses the arguments after the program name; false with `error` set on a bad flag.
bool parseServerOptions(const std::vector<std::string>& args, ServerOptions& options, std::string& error);

// "status=0,ghbs=1": the named switches are set, the others keep their value.
bool parseSwitches(const std::string& text, Switches& switches, std::string& error);

// The folder for the server's files: the SQLite file's folder, otherwise
// $XDG_DATA_HOME/pebblix-server or ~/.local/share/pebblix-server.
std::string dataFolderFor(const std::string& db);
// The database used when --db is not given.
std::string defaultDatabase();

extern const char* const kServerUsage;

// The whole program; `out` and `err` take what it prints.
int serverMain(const std::vector<std::string>& args);
int adminMain(const std::vector<std::string>& args);

}  // namespace gameserver
