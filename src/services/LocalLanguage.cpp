/*
 * Serves localized texts and fills a number into them. Lookups and the language test go to the
 * LocalLanguagePrivate singleton, while formatNumber works on the text alone and rebuilds the one
 * conversion it fills.
 */
#include "services/LocalLanguage.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "services/LocalLanguagePrivate.h"

namespace VeskoLibrary {

std::string LocalLanguage::localizedString(const std::string& key) {
    return LocalLanguagePrivate::getInstance()->localizedString(key);
}

std::string LocalLanguage::localizedFormat(const std::string& key, double value) {
    return formatNumber(localizedString(key), value);
}

std::string LocalLanguage::formatNumber(const std::string& text, double value) {
    std::string out;
    bool filled = false;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            out += text[i++];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // %[flags][width][.precision]conversion, taken apart and built again
        // from the accepted characters only.
        std::size_t j = i + 1;
        std::string format = "%";
        while (j < text.size() && std::strchr("-+ 0#", text[j]) != nullptr) format += text[j++];
        // At most two digits are taken, which limits width and precision to 99, so an integer
        // always fits the buffer below.
        int digits = 0;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9' && digits < 2) format += text[j++], ++digits;
        if (j < text.size() && text[j] == '.') {
            format += text[j++];
            digits = 0;
            while (j < text.size() && text[j] >= '0' && text[j] <= '9' && digits < 2) format += text[j++], ++digits;
        }
        const char conversion = j < text.size() ? text[j] : '\0';
        // Only the first conversion is filled: "%d of %d" with 3 gives "3 of %d". The zero test is
        // needed because strchr also finds the terminator of its list.
        if (filled || std::strchr("diuf", conversion) == nullptr || conversion == '\0') {
            out.append(text, i, j - i);
            i = j;
            continue;
        }
        char buffer[128];
        if (conversion == 'f') {
            format += 'f';
            std::snprintf(buffer, sizeof buffer, format.c_str(), value);
        } else {
            format += "lld";
            // Casting a double outside the range of long long is undefined, so the value is
            // clamped just inside it, and NaN or infinity becomes 0. For example, -2.7 prints as
            // -2 with %d and as 0 with %u.
            const double whole = std::isfinite(value) ? std::trunc(value) : 0.0;
            long long number = whole > 9.2e18 ? 9200000000000000000LL : whole < -9.2e18 ? -9200000000000000000LL
                                                                                        : static_cast<long long>(whole);
            if (conversion == 'u' && number < 0) number = 0;
            std::snprintf(buffer, sizeof buffer, format.c_str(), number);
        }
        out += buffer;
        filled = true;
        i = j + 1;
    }
    return out;
}

bool LocalLanguage::isChinese() { return LocalLanguagePrivate::getInstance()->isChinese(); }

}  // namespace VeskoLibrary
