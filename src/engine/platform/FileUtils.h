// File access of the engine: finding content through search paths, whole-file
// reads, the writable folder, and property-list dictionaries.
//
// Lookup order for a relative name: each search path in order (relative search
// paths lie under the content root, absolute ones are used as they are), then
// the content root itself, then the writable folder. The first existing file
// wins. Found paths are remembered until the search paths, the content root or
// the writable folder change.
//
// Content root: $PEBBLIX_CONTENT_DIR, else the build's content folder.
// Writable folder: $PEBBLIX_WRITABLE_DIR, else $XDG_DATA_HOME/pebblix/, else
// ~/.local/share/pebblix/; created on first use; always ends in '/'.
//
// Every write replaces the target atomically: the bytes go to a temporary file
// in the same folder, are flushed to disk, and the temporary file is renamed
// over the target. A failed write leaves the old file as it was. The tools turn
// the flushing off for their throwaway folders (setSyncWrites), where a crash
// may lose everything anyway; the rename stays atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/Value.h"

namespace engine {

// What tells one state of a file from another without reading it: the file
// itself, its size and its modification time. Caches of parsed content keep it
// to see whether a file is still the one they read. The file system's clock
// is coarse, so a file written twice within a moment may keep its stamp: only
// a file that had not changed for a while when it was read (settled) may be
// trusted by its stamp later.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    bool settled = false;  // last modified more than two seconds before it was taken

    bool sameFile(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size && modifiedSeconds == o.modifiedSeconds &&
               modifiedNanoseconds == o.modifiedNanoseconds;
    }
    // A cache entry read under `earlier` still holds for a file with this stamp.
    bool stillAsReadUnder(const FileStamp& earlier) const { return earlier.settled && sameFile(earlier); }
};

class FileUtils {
public:
    static FileUtils* getInstance();

    FileUtils(const FileUtils&) = delete;
    FileUtils& operator=(const FileUtils&) = delete;

    // Search paths; each stored with a trailing '/'.
    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path, bool front = false);
    std::vector<std::string> getSearchPaths() const;

    void setContentRoot(const std::string& root);
    std::string getContentRoot() const;

    // The writable folder, created when first asked for. setWritablePath
    // replaces it (tests, tools); an empty text goes back to the default.
    std::string getWritablePath();
    void setWritablePath(const std::string& path);

    // Absolute names are returned as they are (whether or not they exist);
    // a relative name that is found nowhere gives an empty string.
    std::string fullPathForFilename(const std::string& name);
    bool isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }

    // A regular file exists under this name (looked up like fullPathForFilename).
    bool isFileExist(const std::string& name);
    bool isDirectoryExist(const std::string& path) const;
    // The stamp of a regular file at a full path; false when there is none.
    static bool getFileStamp(const std::string& fullPath, FileStamp& out);
    // Creates the folder and any missing parents; true when it exists afterwards.
    bool createDirectory(const std::string& path) const;
    bool removeFile(const std::string& path);

    // The whole file, as bytes; empty when the file is missing or unreadable.
    std::vector<uint8_t> getDataFromFile(const std::string& name);
    std::string getStringFromFile(const std::string& name);

    // Whether writes wait for the bytes and the rename to reach the disk (the
    // default: a phone may lose power at any moment).
    void setSyncWrites(bool sync) { _syncWrites.store(sync, std::memory_order_relaxed); }
    bool getSyncWrites() const { return _syncWrites.load(std::memory_order_relaxed); }

    bool writeStringToFile(std::string_view data, const std::string& fullPath);
    bool writeDataToFile(const std::vector<uint8_t>& data, const std::string& fullPath);

    // Property lists (XML form). A missing or damaged file, or a file whose top
    // level is of the other kind, gives an empty container.
    ValueMap getValueMapFromFile(const std::string& name);
    ValueMap getValueMapFromData(std::string_view xml);
    ValueVector getValueVectorFromFile(const std::string& name);
    ValueVector getValueVectorFromData(std::string_view xml);
    bool writeValueMapToFile(const ValueMap& map, const std::string& fullPath);
    bool writeValueVectorToFile(const ValueVector& vector, const std::string& fullPath);

private:
    FileUtils();
    void clearCache();
    bool writeBytes(const char* data, std::size_t size, const std::string& fullPath);

    mutable std::mutex _mutex;
    std::vector<std::string> _searchPaths;
    std::string _contentRoot;
    std::string _writablePath;  // empty until first asked for
    std::string _writableOverride;
    std::unordered_map<std::string, std::string> _fullPathCache;
    std::atomic<bool> _syncWrites{true};
};

}  // namespace engine
