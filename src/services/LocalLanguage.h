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
    // The text for the key with `value` in place of its first number
    // conversion (%d, %i, %u or %f, with flags, width and precision), written
    // as that conversion writes it; "%%" stands for "%". The text comes from a
    // content file, so it is never used as a format string itself: a text with
    // no number conversion is returned as it stands.
    static std::string localizedFormat(const std::string& key, double value);
    // The same for a text that is already looked up.
    static std::string formatNumber(const std::string& text, double value);
    // Whether the device language is Chinese now (asked anew on every call, so it
    // can differ from the table chosen at the first lookup).
    static bool isChinese();
};

}  // namespace VeskoLibrary
