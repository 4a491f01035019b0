// The info store's singleton: one cached dictionary per store file.
//
// A file is loaded on its first use and from then on reads come from memory.
// Every write stores the whole cached dictionary twice, first as the file and
// then as its backup beside it (<file>.bak), each replaced atomically; so a
// write cut short at any moment leaves at least one whole copy of the last or
// the new state, and damage to either copy loses nothing.
//
// Loading: temporary files left by a write that was cut short are removed. A
// copy that cannot be read as a dictionary is kept aside under a new name
// (<copy>.damaged-N) and the other copy is read in its place; only when both
// are unreadable (or missing) does the file start empty. A missing file is not
// created until the first write.
//
// Writing: a value the file format cannot carry (a text with control
// characters, as a damaged file may bring in) is dropped from the dictionary
// and the rest is written. A failed write returns false and keeps the new
// value in memory; as every write stores the whole dictionary, the next one
// that succeeds holds everything.
//
// Every such step prints one line on the standard error.
#pragma once

#include <string>
#include <unordered_map>

#include "engine/base/Value.h"

namespace VeskoLibrary {

class InfoUtilsPrivate {
public:
    struct Info {
        std::string fullPath;  // <writable folder>VeskoGame<file>.plist
        std::string name;      // "VeskoGame" + file
        engine::ValueMap dictionary;
    };

    static InfoUtilsPrivate* getInstance();
    // Frees the singleton and every cached file; the next use starts afresh
    // from the files on disk.
    static void destroyInstance();

    std::string stringForKey(const char* file, const char* key);
    bool setStringForKey(const char* file, const char* key, const char* text);
    engine::Value valueForKey(const char* file, const char* key);
    bool setValueForKey(const char* file, const char* key, const engine::Value& value);

    // The cached file, loaded first when needed.
    Info& getInfo(const char* file);
    // Empties the file's dictionary and writes the empty dictionary back.
    bool clearFile(const char* file);

    // The backup copy of a store file.
    static std::string backupPath(const std::string& fullPath) { return fullPath + ".bak"; }

private:
    InfoUtilsPrivate();
    bool write(Info& info);

    std::unordered_map<std::string, Info> _files;
};

}  // namespace VeskoLibrary
