/*
 * Picks a string table from the environment's language settings and answers lookups from memory.
 * The table is loaded once, when getInstance first creates the object, so a later language change
 * shows in isChinese but not in the texts.
 */
#include "services/LocalLanguagePrivate.h"

#include <cctype>
#include <cstdlib>

#include "engine/base/MissingContent.h"
#include "engine/platform/FileUtils.h"

namespace VeskoLibrary {

namespace {

LocalLanguagePrivate* gInstance = nullptr;

// "zh_CN.UTF-8", "zh-Hans" and "ZH" all give "zh"; "C" and "POSIX" give "".
std::string languageOfLocale(const char* locale) {
    std::string code;
    for (const char* c = locale; *c != '\0' && std::isalpha(static_cast<unsigned char>(*c)); ++c) {
        code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*c))));
    }
    // The code is already in lower case here, so "C" and "POSIX" match as well.
    if (code == "c" || code == "posix") {
        return {};
    }
    return code;
}

}  // namespace

LocalLanguagePrivate* LocalLanguagePrivate::getInstance() {
    if (gInstance == nullptr) {
        gInstance = new LocalLanguagePrivate();
    }
    return gInstance;
}

// The next getInstance loads a table again, for the language set at that time.
void LocalLanguagePrivate::destroyInstance() {
    delete gInstance;
    gInstance = nullptr;
}

std::string LocalLanguagePrivate::deviceLanguage() {
    // The first variable that is not empty decides alone: LC_ALL=C with LANG=zh_CN gives no
    // language, and so the English table.
    for (const char* name : {"PEBBLIX_LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            return languageOfLocale(value);
        }
    }
    return {};
}

LocalLanguagePrivate::LocalLanguagePrivate() {
    _strings.max_load_factor(1.0f);
    const char* table = deviceLanguage() == "zh" ? "localized/zh/string.plist" : "localized/en/string.plist";
    engine::ValueMap loaded = engine::FileUtils::getInstance()->getValueMapFromFile(table);
    _strings.reserve(loaded.size());
    for (auto& [key, value] : loaded) {
        _strings.emplace(key, std::move(value));
    }
}

bool LocalLanguagePrivate::isChinese() const { return deviceLanguage() == "zh"; }

std::string LocalLanguagePrivate::localizedString(const std::string& key) const {
    auto found = _strings.find(key);
    if (found != _strings.end()) {
        return found->second.asString();
    }
    // Recording the key makes the gap traceable, while the caller still gets something to show.
    engine::MissingContent::getInstance().record(engine::MissingContent::Kind::StringKey, key);
    return key;
}

}  // namespace VeskoLibrary
