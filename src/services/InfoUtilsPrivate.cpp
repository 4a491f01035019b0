/*
 * Keeps named dictionaries in memory and mirrors each one to a property-list file and a backup.
 * Reads and writes both go through getInfo, which loads a dictionary on first use, falling back to
 * the backup, and caches the result even when it is empty. Setters change the cached dictionary
 * first and then call write, which stores it whole. The string calls are a layer over the value
 * calls that adds encryption on the way in and decryption on the way out.
 */
#include "services/InfoUtilsPrivate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/base/Echo.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Plist.h"
#include "services/CommonUtilsPrivate.h"

namespace VeskoLibrary {

namespace {

InfoUtilsPrivate* gInstance = nullptr;

// How many set-aside copies of one file may pile up before the oldest name is reused.
constexpr int kMaxDamagedCopies = 100;

// Building a std::string from a null pointer is undefined, so null file names and keys pass
// through here first.
const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

void storeLine(const std::string& text) { std::fprintf(stderr, "pebblix: store: %s\n", text.c_str()); }

std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The slash stays on the result, so "/a.plist" gives "/" and not an empty path; a bare name gives
// the current folder.
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

enum class Copy { Missing, Good, Unreadable };

// Reads one copy of a store file. A copy that is there but is no dictionary
// (empty, cut short, damaged, or not a regular file) is unreadable.
Copy readCopy(const std::string& path, engine::ValueMap& out, std::string& why) {
    // lstat does not follow links, so a symbolic link in place of the file counts as not regular,
    // even when it points to a good copy.
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) {
        // ENOTDIR means that a part of the path is not a folder, so no copy can exist there. Other
        // errors leave open whether there is one, hence Unreadable.
        if (errno == ENOENT || errno == ENOTDIR) return Copy::Missing;
        why = std::strerror(errno);
        return Copy::Unreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "it is not a regular file";
        return Copy::Unreadable;
    }
    const std::string text = engine::FileUtils::getInstance()->getStringFromFile(path);
    if (text.empty()) {
        why = st.st_size == 0 ? "it is empty" : "it cannot be read";
        return Copy::Unreadable;
    }
    engine::Value root;
    std::string error;
    if (!engine::plist::parse(text, root, &error)) {
        why = "it is not a property list (" + error + ")";
        return Copy::Unreadable;
    }
    if (root.getType() != engine::Value::Type::MAP) {
        why = "it holds no dictionary";
        return Copy::Unreadable;
    }
    // out is touched only on success. getInfo relies on this: after a failed read its dictionary
    // is still empty for the backup or for a fresh start.
    out = std::move(root.asValueMap());
    return Copy::Good;
}

// Moves an unreadable copy out of the way under a new name, so that nothing
// overwrites what may still be recovered by hand. Folders are left where they are.
void setAside(const std::string& path, const std::string& why) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        storeLine(baseName(path) + " cannot be read: " + why);
        return;
    }
    std::string aside;
    // Takes the first free number: with .damaged-1 and .damaged-2 present, the copy becomes
    // .damaged-3.
    for (int n = 1; n <= kMaxDamagedCopies; ++n) {
        aside = path + ".damaged-" + std::to_string(n);
        if (::lstat(aside.c_str(), &st) != 0) break;
    }
    if (::rename(path.c_str(), aside.c_str()) == 0) {
        storeLine(baseName(path) + " cannot be read (" + why + "); kept as " + baseName(aside));
    } else {
        storeLine(baseName(path) + " cannot be read (" + why + ") nor set aside: " + std::strerror(errno));
    }
}

// Removes what a write that was cut short left behind: <copy>.tmpXXXXXX files.
void removeTemporaryFiles(const std::string& fullPath) {
    const std::string folder = folderOf(fullPath);
    const std::string prefixes[] = {baseName(fullPath) + ".tmp",
                                    baseName(InfoUtilsPrivate::backupPath(fullPath)) + ".tmp"};
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    std::error_code error;
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        for (const std::string& prefix : prefixes) {
            // The exact length keeps other files that merely share the prefix:
            // "VeskoGameBase.plist.tmpAb12Cd" matches, "VeskoGameBase.plist.tmp" does not.
            if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
                found.push_back(entry.path());
            }
        }
    }
    // Removal waits until the listing is finished, because whether a directory iterator notices
    // changes made during the walk is unspecified.
    for (const auto& path : found) {
        if (std::filesystem::remove(path, error)) storeLine("removed " + path.filename().string() + ", left by a write that was cut short");
    }
}

// Why a write to this path failed, as far as can be told afterwards.
std::string writeFault(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "a folder stands in its place";
    const std::string folder = folderOf(path);
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "its folder is missing";
    // AT_EACCESS checks with the effective user and group, the ones an actual write is judged by;
    // plain access would use the real ones.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0) return "its folder is not writable";
    return "the write failed";
}

// Drops every value that the property-list format cannot carry, with a line
// for each, so that one bad value does not stop the rest from being written.
void dropUnwritableValues(engine::ValueMap& dictionary, const std::string& name) {
    std::string text;
    // The usual case ends here after one trial of the whole dictionary. Only when that fails is
    // each entry tried alone to find the culprits.
    if (engine::plist::serialize(engine::Value(dictionary), text)) return;
    for (auto it = dictionary.begin(); it != dictionary.end();) {
        engine::ValueMap single;
        single.emplace(it->first, it->second);
        if (engine::plist::serialize(engine::Value(std::move(single)), text)) {
            ++it;
            continue;
        }
        storeLine("dropped the value under key \"" + engine::echoed(it->first) + "\" of " + name +
                  ": it cannot be written (control characters)");
        // erase returns the following entry; the erased iterator must not be advanced.
        it = dictionary.erase(it);
    }
}

}  // namespace

InfoUtilsPrivate::InfoUtilsPrivate() { _files.max_load_factor(1.0f); }

InfoUtilsPrivate* InfoUtilsPrivate::getInstance() {
    if (gInstance == nullptr) {
        gInstance = new InfoUtilsPrivate();
    }
    return gInstance;
}

// Nothing needs flushing, as each setter writes at once, but values whose write failed are lost.
// References obtained from getInfo become invalid.
void InfoUtilsPrivate::destroyInstance() {
    delete gInstance;
    gInstance = nullptr;
}

// The returned reference survives later loads of other files, since an unordered_map does not move
// its elements when it grows.
InfoUtilsPrivate::Info& InfoUtilsPrivate::getInfo(const char* file) {
    const std::string fileName = orEmpty(file);
    auto found = _files.find(fileName);
    if (found != _files.end()) {
        return found->second;
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::string folder = files->getWritablePath();
    if (!folder.empty() && folder.back() != '/') {
        folder.push_back('/');
    }
    Info info;
    info.name = "VeskoGame" + fileName;
    info.fullPath = folder + info.name + ".plist";

    removeTemporaryFiles(info.fullPath);
    std::string why;
    const Copy main = readCopy(info.fullPath, info.dictionary, why);
    if (main != Copy::Good) {
        // This must come before the backup is read, which reuses why, and before any write, which
        // would replace the damaged file.
        if (main == Copy::Unreadable) setAside(info.fullPath, why);
        const std::string backup = backupPath(info.fullPath);
        const Copy second = readCopy(backup, info.dictionary, why);
        // The main file is not restored here. Until the next write the backup may be the only good
        // copy, and a restart before then reads it again.
        if (second == Copy::Good) {
            storeLine("read " + baseName(backup) + " in place of " + baseName(info.fullPath));
        } else if (second == Copy::Unreadable) {
            setAside(backup, why);
        }
        if (second != Copy::Good && main == Copy::Unreadable) {
            storeLine(info.name + " starts empty: no copy of it can be read");
        }
    }
    return _files.emplace(fileName, std::move(info)).first->second;
}

bool InfoUtilsPrivate::write(Info& info) {
    dropUnwritableValues(info.dictionary, info.name);
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // The file first: until the backup is replaced as well, it still holds the
    // state before, which is whole.
    for (const std::string& path : {info.fullPath, backupPath(info.fullPath)}) {
        if (!files->writeValueMapToFile(info.dictionary, path)) {
            storeLine("cannot write " + baseName(path) + " (" + writeFault(path) +
                      "); the values stay in memory and the next write tries again");
            return false;
        }
    }
    return true;
}

// Even a read can touch the disk: the first use of a file loads it and may remove or rename
// leftovers.
engine::Value InfoUtilsPrivate::valueForKey(const char* file, const char* key) {
    const Info& info = getInfo(file);
    auto found = info.dictionary.find(orEmpty(key));
    return found != info.dictionary.end() ? found->second : engine::Value::Null;
}

bool InfoUtilsPrivate::setValueForKey(const char* file, const char* key, const engine::Value& value) {
    Info& info = getInfo(file);
    info.dictionary[orEmpty(key)] = value;
    return write(info);
}

std::string InfoUtilsPrivate::stringForKey(const char* file, const char* key) {
    const engine::Value value = valueForKey(file, key);
    if (value.isNull()) {
        return {};
    }
    const std::string text = value.asString();
    // An empty text is encrypted to an empty string, so it is stored as an empty value and needs
    // no decryption.
    if (text.empty()) {
        return {};
    }
    return CommonUtilsPrivate::decrypt(text.c_str());
}

bool InfoUtilsPrivate::setStringForKey(const char* file, const char* key, const char* text) {
    return setValueForKey(file, key, engine::Value(CommonUtilsPrivate::encrypt(text)));
}

// The backup is overwritten too, so the old values cannot be brought back from it.
bool InfoUtilsPrivate::clearFile(const char* file) {
    Info& info = getInfo(file);
    info.dictionary.clear();
    return write(info);
}

}  // namespace VeskoLibrary
