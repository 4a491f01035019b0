/*
 * Turns a level number or a map file into an index that the game's own loader can open, and holds
 * the file and cipher helpers this needs. A number is only range-checked, while a map file is
 * decrypted if needed, checked as XML, encrypted again and written to a temporary folder on the
 * search path. So both kinds of argument are loaded the same way afterwards. prepare has to
 * succeed before checkPlayable or describeFault is used, and the object must outlive the loading,
 * because its destructor deletes the temporary folder.
 */
#include "LevelSource.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "board/GameScene.h"
#include "board/GameUtils.h"
#include "engine/base/Echo.h"
#include "engine/platform/FileUtils.h"
#include "player/AssistantUtils.h"
#include "services/CommonUtilsPrivate.h"

namespace fs = std::filesystem;

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool readWholeFile(const std::string& path, std::string& out) {
    std::error_code ec;
    // Folders, pipes and devices are refused here. An empty regular file still counts as read, so
    // callers test for empty content themselves.
    if (!fs::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool writeFileAtomically(const std::string& path, const std::string& data) {
    // The part file lies in the target's folder, so the rename stays within one file system and
    // replaces the target in one step. A reader sees the old content or the new, not half of it.
    const std::string temp = path + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        // Flushed before the test so that a full disk shows up here, while the old target is still
        // in place. The end of the block then closes the file before the rename.
        out.flush();
        if (!out) {
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

std::string encryptLevelText(const std::string& text) {
    std::string data = text;
    // Rounds up to whole 16-byte blocks: 17 bytes become 32, while 16 stay 16 and get no padding
    // at all.
    data.resize((data.size() + 15) / 16 * 16, '\0');
    VeskoLibrary::CommonUtilsPrivate::aesEncrypt(reinterpret_cast<unsigned char*>(data.data()),
                                                 static_cast<int>(data.size()));
    return data;
}

std::string decryptLevelBytes(const std::string& bytes) {
    // The upper bound of 1 GiB also keeps the size within the int that aesDecrypt is given.
    if (bytes.empty() || bytes.size() % 16 != 0 || bytes.size() > (1u << 30)) return {};
    std::string data = bytes;
    VeskoLibrary::CommonUtilsPrivate::aesDecrypt(reinterpret_cast<unsigned char*>(data.data()),
                                                 static_cast<int>(data.size()));
    // Drops the zero padding. A text that filled its last block has no zero, so find returns the
    // end and the whole text is kept.
    data.resize(std::find(data.begin(), data.end(), '\0') - data.begin());
    return data;
}

bool looksLikeMap(const std::string& text) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) return false;
    const tinyxml2::XMLElement* root = doc.RootElement();
    return root != nullptr && std::string(root->Name()) == "map";
}

LevelSource::~LevelSource() {
    if (!_tempDir.empty()) {
        std::error_code ec;
        fs::remove_all(_tempDir, ec);
    }
}

bool LevelSource::prepare(const std::string& argument, std::string& error) {
    const bool isNumber = !argument.empty() && std::all_of(argument.begin(), argument.end(), ::isdigit);
    if (isNumber) {
        // More than six digits become -1, which the range check refuses, so strtol does not see a
        // number too big for it.
        const long number = argument.size() > 6 ? -1 : std::strtol(argument.c_str(), nullptr, 10);
        if (number < 1 || number > AssistantUtils::getMaxLevel()) {
            error = "level " + engine::echoed(argument) + " is not a level of the game (1 to " +
                    std::to_string(AssistantUtils::getMaxLevel()) + ")";
            return false;
        }
        // Levels count from 1 for the user and from 0 for the game: "12" gives index 11. No
        // temporary folder is made on this path.
        _index = static_cast<int>(number) - 1;
        _description = "level " + argument;
        return true;
    }

    std::string bytes;
    if (!readWholeFile(argument, bytes)) {
        error = argument + ": cannot read the file";
        return false;
    }
    if (bytes.empty()) {
        error = argument + ": the file is empty";
        return false;
    }
    std::string text;
    if (endsWith(argument, ".tmx.bin")) {
        text = decryptLevelBytes(bytes);
        if (text.empty()) {
            error = argument + ": not an encrypted level file (its size is not whole cipher blocks)";
            return false;
        }
    } else if (endsWith(argument, ".tmx")) {
        text = bytes;
        if (text.find('\0') != std::string::npos) {
            error = argument + ": the map holds a zero byte";
            return false;
        }
    } else {
        error = argument + ": expected a level number, a .tmx file or a .tmx.bin file";
        return false;
    }
    if (!looksLikeMap(text)) {
        error = argument + ": not a level map (no well-formed <map> document)";
        return false;
    }

    char pattern[] = "/tmp/pebblix-sim-level-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        error = "cannot make a temporary folder";
        return false;
    }
    // Stored before the write, so the destructor removes the folder even when the write fails.
    _tempDir = pattern;
    if (!writeFileAtomically(_tempDir + "/level_1.tmx.bin", encryptLevelText(text))) {
        error = "cannot write to " + _tempDir;
        return false;
    }
    // A map names its tileset relative to its own folder; the shipped tileset
    // is found through the search paths as well.
    const std::string folder = fs::absolute(fs::path(argument)).parent_path().string();
    engine::FileUtils::getInstance()->addSearchPath(folder + "/", true);
    // Added after the map's own folder so that the made level_1.tmx.bin comes first in the search,
    // ahead of a file of that name beside the map.
    engine::FileUtils::getInstance()->addSearchPath(_tempDir + "/", true);
    _index = 0;
    _description = argument;
    return true;
}

bool LevelSource::checkPlayable(std::string& error) const {
    std::string fault;
    const engine::TMXTiledMap* map = GameScene::readLevelMap(_index, fault);
    if (map == nullptr) {
        error = describeFault(fault);
        return false;
    }
    fault = GameUtils::settleFault(map);
    if (!fault.empty()) {
        error = _description + ": " + fault;
        return false;
    }
    return true;
}

std::string LevelSource::describeFault(std::string fault) const {
    // A map given as a file is named by its own path, not by the level file made of it.
    const std::string madeName = "level_1.tmx.bin: ";
    // Strips the name only at the very start of the fault. For "maps/a.tmx", a fault
    // "level_1.tmx.bin: no tiles" becomes "maps/a.tmx: no tiles"; a level given by number keeps
    // the file name, as there it is the real one.
    if (!_tempDir.empty() && fault.rfind(madeName, 0) == 0) fault.erase(0, madeName.size());
    return _description + ": " + fault;
}
