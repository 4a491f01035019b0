// pebblix-sim level compile | decrypt | show.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "BoardText.h"
#include "Commands.h"
#include "LevelSource.h"
#include "sim/Headless.h"
#include "board/GameScene.h"
#include "board/GameUtils.h"
#include "engine/base/Echo.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"

namespace {

// All checks come before the write, so a map that is turned down leaves the output file untouched.
int compileLevel(const std::string& in, const std::string& out) {
    std::string text;
    if (!readWholeFile(in, text)) return fail(in + ": cannot read the file");
    if (text.find('\0') != std::string::npos) {
        return fail(in + ": the map holds a zero byte, the game would cut the map there");
    }
    if (!looksLikeMap(text)) return fail(in + ": not a level map (no well-formed <map> document)");
    // Read as the game reads it, with the map's own folder to find its tileset in.
    Headless::setUp();
    // Made absolute first, because a bare file name has no parent folder of its own.
    const std::string folder = std::filesystem::absolute(std::filesystem::path(in)).parent_path().string() + "/";
    engine::FileUtils::getInstance()->addSearchPath(folder, true);
    std::string fault;
    // The parsed map serves only the checks. What gets encrypted below is the text exactly as it
    // was read.
    const engine::TMXTiledMap* map = GameScene::levelMapFromText(text, fault);
    if (map == nullptr) return fail(in + ": " + fault);
    fault = GameUtils::settleFault(map);
    if (!fault.empty()) return fail(in + ": " + fault);
    if (!writeFileAtomically(out, encryptLevelText(text))) return fail(out + ": cannot write the file");
    return 0;
}

int decryptLevel(const std::string& in, const std::string& out) {
    std::string bytes;
    if (!readWholeFile(in, bytes)) return fail(in + ": cannot read the file");
    const std::string text = decryptLevelBytes(bytes);
    if (text.empty()) return fail(in + ": not an encrypted level file (its size is not whole cipher blocks)");
    // Decrypting with another key still yields bytes, so only the shape of the text tells whether
    // the key fitted.
    if (!looksLikeMap(text)) {
        return fail(in + ": does not decrypt to a level map (another key, or not a level file)");
    }
    if (!writeFileAtomically(out, text)) return fail(out + ": cannot write the file");
    return 0;
}

// Prints the board of one level as text. The options are read first, so bad arguments return
// before a folder is made or the engine is set up.
int showLevel(const std::vector<std::string>& args) {
    std::string level;
    Headless::Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--seed" && i + 1 < args.size()) {
            char* end = nullptr;
            const unsigned long seed = std::strtoul(args[i + 1].c_str(), &end, 10);
            // The number has to reach the end of the argument, so "12x" is refused. An empty
            // argument would pass that test, hence the separate one.
            if (args[i + 1].empty() || *end != '\0') return fail("--seed wants a whole number");
            options.seed = static_cast<uint32_t>(seed);
            ++i;
        } else if (level.empty()) {
            level = args[i];
        } else {
            return fail("level show takes one LEVEL");
        }
    }
    if (level.empty()) return fail("level show wants a LEVEL");

    // A fresh writable folder unless one is given, so that the tool leaves the
    // player's own state alone.
    std::string writable;
    if (std::getenv("PEBBLIX_WRITABLE_DIR") == nullptr) {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X characters.
        char pattern[] = "/tmp/pebblix-sim-state-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return fail("cannot make a temporary folder");
        writable = pattern;
        options.writablePath = writable + "/";
        engine::FileUtils::getInstance()->setSyncWrites(false);
    }
    Headless::setUp(options);

    int status = 0;
    {
        LevelSource source;
        std::string error;
        if (!source.prepare(level, error)) {
            // Failures from here on set the status instead of returning, so that the reset and the
            // removal of the folder below still happen.
            status = fail(error);
        } else if (GameScene* scene = GameScene::create(source.index(), true)) {
            std::fputs(describeBoard(*scene, source.description()).c_str(), stdout);
        } else {
            status = fail(source.describeFault(GameScene::setUpFault()));
        }
        // Runs while source still exists, since source is destroyed only at the end of this block,
        // and before the writable folder is removed.
        engine::Director::getInstance()->reset();
    }
    if (!writable.empty()) {
        // With an error code remove_all does not throw, so a folder that cannot be removed does
        // not change the exit status.
        std::error_code ec;
        std::filesystem::remove_all(writable, ec);
    }
    return status;
}

}  // namespace

// args[0] is the name of the subcommand, so compile and decrypt need exactly three entries, and
// show gets everything after the first.
int runLevelCommand(const std::vector<std::string>& args) {
    if (args.empty()) return fail("level wants compile, decrypt or show");
    const std::string& what = args[0];
    if (what == "compile" || what == "decrypt") {
        if (args.size() != 3) return fail("level " + what + " wants IN and OUT");
        return what == "compile" ? compileLevel(args[1], args[2]) : decryptLevel(args[1], args[2]);
    }
    if (what == "show") return showLevel(std::vector<std::string>(args.begin() + 1, args.end()));
    return fail("unknown level command \"" + engine::echoed(what) + "\"");
}
