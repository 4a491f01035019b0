/*
 * Turns relative content names into full paths, reads whole files by name, and writes files by
 * renaming a finished temporary file over the target. Reads by name go through
 * fullPathForFilename, which remembers its hits; the property-list readers add a parse on top, and
 * the writers end in writeBytes. One mutex guards the search paths, the folders and the path
 * cache. It is not recursive, so code that holds it must not call a method that locks it again.
 * After a successful write or removal the listener gets the full path, with the mutex released.
 */
#include "engine/platform/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/platform/Plist.h"

#ifndef PEBBLIX_DEFAULT_CONTENT_DIR
#define PEBBLIX_DEFAULT_CONTENT_DIR "content"
#endif

namespace engine {

namespace {

// An empty path stays empty: as a search path it then stands for the content root itself, not for
// "/".
std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path;
}

// A folder as the files below it are named: absolute (a relative one is taken
// from the working folder, so that the full paths handed out are final) and
// with a trailing '/'.
std::string folder(const std::string& path) {
    // setWritablePath relies on this: an empty override must stay empty to select the default
    // folder again.
    if (path.empty()) return path;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return withSlash(error ? path : absolute.string());
}

// A variable set to an empty text counts as unset, so the caller falls through to its next choice.
const char* envOrNull(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

bool isRegularFile(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The first variable that is set wins. PEBBLIX_WRITABLE_DIR is the folder itself, while the others
// get a subfolder: XDG_DATA_HOME=/data gives /data/pebblix/.
std::string defaultWritablePath() {
    if (const char* dir = envOrNull("PEBBLIX_WRITABLE_DIR")) return folder(dir);
    if (const char* xdg = envOrNull("XDG_DATA_HOME")) return folder(xdg) + "pebblix/";
    if (const char* home = envOrNull("HOME")) return withSlash(home) + ".local/share/pebblix/";
    return "/tmp/pebblix/";
}

// "/a/b.txt" gives "/a", "/b.txt" gives "/" and "b.txt" gives ".", so the result can be opened as
// a folder in each case.
std::string parentOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    static FileUtils instance;
    return &instance;
}

FileUtils::FileUtils() {
    const char* root = envOrNull("PEBBLIX_CONTENT_DIR");
    _contentRoot = folder(root ? root : PEBBLIX_DEFAULT_CONTENT_DIR);
}

// Takes no lock itself: the callers already hold _mutex, and locking it again would deadlock.
void FileUtils::clearCache() { _fullPathCache.clear(); }

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    std::lock_guard lock(_mutex);
    _searchPaths.clear();
    for (const auto& p : paths) _searchPaths.push_back(withSlash(p));
    clearCache();
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::lock_guard lock(_mutex);
    std::string p = withSlash(path);
    if (front)
        _searchPaths.insert(_searchPaths.begin(), p);
    else
        _searchPaths.push_back(p);
    clearCache();
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard lock(_mutex);
    return _searchPaths;
}

void FileUtils::setContentRoot(const std::string& root) {
    std::lock_guard lock(_mutex);
    _contentRoot = folder(root);
    clearCache();
}

std::string FileUtils::getContentRoot() const {
    std::lock_guard lock(_mutex);
    return _contentRoot;
}

std::string FileUtils::getWritablePath() {
    std::lock_guard lock(_mutex);
    // Empty means not chosen yet. createDirectory takes no lock, so it can be called here with the
    // mutex held.
    if (_writablePath.empty()) {
        _writablePath = _writableOverride.empty() ? defaultWritablePath() : _writableOverride;
        createDirectory(_writablePath);
    }
    return _writablePath;
}

void FileUtils::setWritablePath(const std::string& path) {
    std::lock_guard lock(_mutex);
    _writableOverride = folder(path);
    // Emptied so that the next getWritablePath chooses and creates the folder anew.
    _writablePath.clear();
    clearCache();
}

std::string FileUtils::fullPathForFilename(const std::string& name) {
    if (name.empty()) return std::string();
    if (isAbsolutePath(name)) return name;
    {
        // Found names are asked for again and again (every sound, every burst of particles).
        std::lock_guard lock(_mutex);
        if (auto it = _fullPathCache.find(name); it != _fullPathCache.end()) return it->second;
    }
    // getWritablePath locks _mutex itself, so it has to run between the two locked blocks.
    std::string writable = getWritablePath();

    std::lock_guard lock(_mutex);
    // Another thread may have found the name while the mutex was free.
    if (auto it = _fullPathCache.find(name); it != _fullPathCache.end()) return it->second;
    std::vector<std::string> candidates;
    // With the content root "/c/" and the search path "hd/", "a.png" is tried as "/c/hd/a.png",
    // then "/c/a.png", then in the writable folder.
    for (const auto& sp : _searchPaths) candidates.push_back(isAbsolutePath(sp) ? sp : _contentRoot + sp);
    candidates.push_back(_contentRoot);
    candidates.push_back(writable);
    for (const auto& dir : candidates) {
        std::string full = dir + name;
        if (isRegularFile(full)) {
            // Only hits are stored, so a name that was missing is looked for again and found once
            // its file has been written.
            _fullPathCache.emplace(name, full);
            return full;
        }
    }
    return std::string();
}

bool FileUtils::isFileExist(const std::string& name) {
    std::string full = fullPathForFilename(name);
    // The second check is needed because absolute names come back unchecked and a remembered file
    // may have gone since.
    return !full.empty() && isRegularFile(full);
}

bool FileUtils::isDirectoryExist(const std::string& path) const {
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes one level after another: "/a/b/" tries "/a", "/a/b" and "/a/b/", the last of which already
// exists.
bool FileUtils::createDirectory(const std::string& path) const {
    if (path.empty()) return false;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        size_t next = path.find('/', pos + 1);
        partial = path.substr(0, next);
        pos = next;
        if (partial.empty() || partial == "/") continue;
        // EEXIST also comes back when a plain file has that name, which is why the end result is
        // checked below.
        if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return isDirectoryExist(path);
}

bool FileUtils::removeFile(const std::string& path) {
    std::string full = fullPathForFilename(path);
    if (full.empty() || ::unlink(full.c_str()) != 0) return false;
    {
        std::lock_guard lock(_mutex);
        // Several names can lead to one file, such as "a.png" and "hd/a.png", so entries are
        // dropped by path, not by name.
        for (auto it = _fullPathCache.begin(); it != _fullPathCache.end();)
            it = (it->second == full) ? _fullPathCache.erase(it) : std::next(it);
    }
    changed(full);
    return true;
}

void FileUtils::setChangeListener(ChangeListener listener) {
    std::lock_guard lock(_mutex);
    _changeListener = std::move(listener);
}

// The listener is copied under the lock and called outside it, so it may call back into this class
// without a deadlock.
void FileUtils::changed(const std::string& fullPath) {
    ChangeListener listener;
    {
        std::lock_guard lock(_mutex);
        listener = _changeListener;
    }
    if (listener) listener(fullPath);
}

std::vector<uint8_t> FileUtils::getDataFromFile(const std::string& name) {
    std::vector<uint8_t> data;
    std::string full = fullPathForFilename(name);
    if (full.empty()) return data;
    int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return data;
    struct stat st{};
    // Checks the opened file rather than its path, which could name another file by now.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // The size only saves reallocations; the loop reads to the end of the file even if it has
        // grown.
        data.reserve(static_cast<size_t>(st.st_size));
        uint8_t buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            // After a read error the part already read is dropped, so a caller does not take a
            // cut-off file for a whole one.
            if (n < 0) { data.clear(); break; }
            if (n == 0) break;
            data.insert(data.end(), buf, buf + n);
        }
    }
    ::close(fd);
    return data;
}

bool FileUtils::getFileStamp(const std::string& fullPath, FileStamp& out) {
    struct stat st{};
    if (fullPath.empty() || ::stat(fullPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out.device = static_cast<uint64_t>(st.st_dev);
    out.inode = static_cast<uint64_t>(st.st_ino);
    out.size = static_cast<int64_t>(st.st_size);
    out.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    out.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Counted in whole seconds: a file changed at second 100 is not settled at 102 but is at 103.
    // A modification time in the future is not settled either.
    out.settled = now.tv_sec - st.st_mtim.tv_sec > 2;
    return true;
}

std::string FileUtils::getStringFromFile(const std::string& name) {
    std::vector<uint8_t> data = getDataFromFile(name);
    return std::string(data.begin(), data.end());
}

bool FileUtils::writeStringToFile(std::string_view data, const std::string& fullPath) {
    return writeBytes(data.data(), data.size(), fullPath);
}

bool FileUtils::writeDataToFile(const std::vector<uint8_t>& data, const std::string& fullPath) {
    return writeBytes(reinterpret_cast<const char*>(data.data()), data.size(), fullPath);
}

bool FileUtils::writeBytes(const char* data, std::size_t size, const std::string& fullPath) {
    if (fullPath.empty() || fullPath.back() == '/') return false;
    std::string tmpl = fullPath + ".tmpXXXXXX";
    // mkstemp writes the name it chose into tmpl, which the rename and the unlink below then use.
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return false;
    // mkstemp creates the file readable by its owner alone; the target should be readable by
    // others too.
    bool ok = ::fchmod(fd, 0644) == 0;
    std::size_t done = 0;
    // write may take fewer bytes than offered, so each round goes on from what is done.
    while (ok && done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) { ok = false; break; }
        done += static_cast<std::size_t>(n);
    }
    // Read once, so that the file and its folder are treated alike even if another thread changes
    // the setting meanwhile.
    const bool sync = getSyncWrites();
    // The bytes must reach the disk before the rename, or a power loss could leave the new name on
    // incomplete contents.
    ok = ok && (!sync || ::fsync(fd) == 0);
    // close comes first in the expression so that it runs after a failure too; its own error also
    // counts as a failed write.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tmpl.c_str(), fullPath.c_str()) == 0;
    if (!ok) {
        ::unlink(tmpl.c_str());
        return false;
    }
    if (sync) {
        // Make the rename itself durable.
        int dirFd = ::open(parentOf(fullPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // The target is already replaced here, so a folder that cannot be opened does not make the
        // write fail.
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    }
    changed(fullPath);
    return true;
}

ValueMap FileUtils::getValueMapFromFile(const std::string& name) {
    return getValueMapFromData(getStringFromFile(name));
}

ValueMap FileUtils::getValueMapFromData(std::string_view xml) {
    Value root;
    // The kind is checked before asValueMap, so a list at the top level gives an empty map.
    if (xml.empty() || !plist::parse(xml, root) || root.getType() != Value::Type::MAP) return ValueMap();
    return std::move(root.asValueMap());
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& name) {
    return getValueVectorFromData(getStringFromFile(name));
}

ValueVector FileUtils::getValueVectorFromData(std::string_view xml) {
    Value root;
    if (xml.empty() || !plist::parse(xml, root) || root.getType() != Value::Type::VECTOR) return ValueVector();
    return std::move(root.asValueVector());
}

bool FileUtils::writeValueMapToFile(const ValueMap& map, const std::string& fullPath) {
    std::string text;
    // The text is complete before any file is touched, so a value that cannot be serialized leaves
    // the target alone.
    return plist::serialize(Value(map), text) && writeStringToFile(text, fullPath);
}

bool FileUtils::writeValueVectorToFile(const ValueVector& vector, const std::string& fullPath) {
    std::string text;
    return plist::serialize(Value(vector), text) && writeStringToFile(text, fullPath);
}

}  // namespace engine
