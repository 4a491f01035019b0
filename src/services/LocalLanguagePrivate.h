// The string table singleton. The table of the device language is loaded when
// the singleton is first used and kept for the rest of the process; a missing
// or unreadable table leaves it empty, so every lookup returns its key.
#pragma once

#include <string>
#include <unordered_map>

#include "engine/base/Value.h"

namespace VeskoLibrary {

class LocalLanguagePrivate {
public:
    static LocalLanguagePrivate* getInstance();
    static void destroyInstance();

    // The device language as a lower-case code ("en", "zh", "fr", ...). On the
    // desktop it is $PEBBLIX_LANGUAGE, else the language of the system locale
    // ($LC_ALL, $LC_MESSAGES, $LANG, the first one set); "" when none is known.
    static std::string deviceLanguage();

    bool isChinese() const;
    // The text for the key; a key the table lacks comes back unchanged and is
    // noted in the engine's record of missing content.
    std::string localizedString(const std::string& key) const;

private:
    LocalLanguagePrivate();

    std::unordered_map<std::string, engine::Value> _strings;
};

}  // namespace VeskoLibrary
