// The info store's singleton: one cached dictionary per store file.
//
// A file is loaded on its first use (a missing or damaged file starts empty and
// is not created until the first write); from then on reads come from memory.
// Every write stores the whole cached dictionary, replacing the file at once.
// A failed write returns false and keeps the new value in memory.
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

private:
    InfoUtilsPrivate();
    bool write(const Info& info);

    std::unordered_map<std::string, Info> _files;
};

}  // namespace VeskoLibrary
