// Looking up the visible texts by key in the string table of the device
// language: Chinese devices get "localized/zh/string.plist", every other
// language the English table "localized/en/string.plist".
#pragma once

#include <string>

namespace VeskoLibrary {

class LocalLanguage {
public:
    LocalLanguage() = delete;

    // The text for the key; the key itself when the table has no such key.
    static std::string localizedString(const std::string& key);
    // Whether the device language is Chinese now (asked anew on every call, so it
    // can differ from the table chosen at the first lookup).
    static bool isChinese();
};

}  // namespace VeskoLibrary
