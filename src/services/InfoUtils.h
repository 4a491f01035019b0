// The encrypted info store: named dictionaries ("files") kept in property-list
// files in the writable folder, cached in memory after their first use and
// written back whole on every change.
//
// Text values go through setStringForKey / stringForKey and are stored as the
// Base64 cipher text of CommonUtils::encrypt, so the files do not show money or
// progress in clear. setValueForKey stores a value as given (the tutorial's
// booleans). The file of name N is <writable folder>/VeskoGameN.plist.
//
// Main thread only.
#pragma once

#include <string>

#include "engine/base/Value.h"

namespace VeskoLibrary {

class InfoUtils {
public:
    InfoUtils() = delete;

    // The decrypted text under the key, or "" when the key is missing or empty.
    static std::string stringForKey(const std::string& file, const std::string& key);
    // Stores encrypt(text); true when the file was written. The new value stays
    // in memory even when the write fails.
    static bool setStringForKey(const std::string& file, const std::string& key, const std::string& text);

    // A copy of the stored value, or the null value when the key is missing.
    static engine::Value valueForKey(const std::string& file, const std::string& key);
    // Stores the value as given; true when the file was written. The new value
    // stays in memory even when the write fails.
    static bool setValueForKey(const std::string& file, const std::string& key, const engine::Value& value);
};

}  // namespace VeskoLibrary
