// Localised texts of the level scene that carry one number.
#pragma once

#include <string>

#include "services/LocalLanguage.h"

namespace level_texts {

// The localised text of `key` with the number in place of its "%d". The text
// comes from a content file, so it is never used as a format string.
inline std::string withNumber(const std::string& key, int number) {
    std::string text = VeskoLibrary::LocalLanguage::localizedString(key);
    const std::size_t at = text.find("%d");
    if (at == std::string::npos) return text;
    return text.replace(at, 2, std::to_string(number));
}

}  // namespace level_texts
