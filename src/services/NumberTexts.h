// Localised texts that carry one number or amount, for the dialogs and the
// head-up display.
#pragma once

#include <cstdio>
#include <string>

#include "services/LocalLanguage.h"

namespace number_texts {

// The localised text of `key` with the number in place of its "%d". The text
// comes from a content file, so it is never used as a format string.
inline std::string withNumber(const std::string& key, int number) {
    std::string text = VeskoLibrary::LocalLanguage::localizedString(key);
    const std::size_t at = text.find("%d");
    if (at == std::string::npos) return text;
    return text.replace(at, 2, std::to_string(number));
}

// The localised text of `key` with the amount, in two decimals, in place of its
// "%.2f" (or "%0.2f").
inline std::string withMoney(const std::string& key, float amount) {
    std::string text = VeskoLibrary::LocalLanguage::localizedString(key);
    char number[48];
    std::snprintf(number, sizeof number, "%.2f", static_cast<double>(amount));
    for (const char* conversion : {"%.2f", "%0.2f"}) {
        const std::size_t at = text.find(conversion);
        if (at != std::string::npos) return text.replace(at, std::char_traits<char>::length(conversion), number);
    }
    return text;
}

}  // namespace number_texts
