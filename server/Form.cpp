/*
 * Decodes and checks text that comes from outside, and encodes text on its way out. parseForm()
 * splits a body and passes each name and value through percentDecode(), which works on bytes and
 * does not look at what they mean. isCleanText(), parseUserCode() and parseCents() are separate
 * checks for callers to apply to single values afterwards. Refusal is an empty optional or false,
 * and the functions share no changing state.
 */
#include "Form.h"

#include <cstdio>

namespace gameserver {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes an unsigned char so that bytes from 0x80 up fail every range and get encoded.
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // "%4" stops here; "%41" goes on to 4 * 16 + 1 = 65, which is 'A'.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// '/' is 0x2F and becomes "%2F"; a space becomes "%20", not '+'.
std::string percentEncode(std::string_view text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::optional<std::map<std::string, std::string>> parseForm(std::string_view body) {
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        // Split before decoding, so an escaped %26 or %3D stays part of the value. Only the first
        // '=' counts: "a=b=c" is a with the value "b=c".
        const std::string_view segment = body.substr(start, end - start);
        if (!segment.empty()) {
            const size_t eq = segment.find('=');
            auto name = percentDecode(segment.substr(0, eq));
            auto value = percentDecode(eq == std::string_view::npos ? std::string_view() : segment.substr(eq + 1));
            if (!name || !value) return std::nullopt;
            // Names are compared after decoding, so "a=1&%61=2" is a repeat and refused.
            if (!fields.emplace(std::move(*name), std::move(*value)).second) return std::nullopt;
        }
        start = end + 1;
    }
    return fields;
}

std::optional<int64_t> parseUserCode(std::string_view text) {
    // Nineteen digits stay below 2^64, so the sum cannot wrap and the INT64_MAX test sees the true
    // number. Barring a leading 0 also refuses "0" itself, so a result is at least 1.
    if (text.empty() || text.size() > 19 || text[0] == '0') return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(value);
}

// Empty text passes; a caller that needs something there tests for it, as cash() does. Line breaks
// and DEL fail.
bool isCleanText(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
            ++i;
            continue;
        }
        int extra;
        uint32_t cp;
        // The lead byte gives the number of continuation bytes, each adding six bits: E2 82 AC
        // starts with 2, grows to 0x82 and ends as 0x20AC.
        if ((c & 0xe0) == 0xc0) {
            extra = 1;
            cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            extra = 2;
            cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + static_cast<size_t>(extra) >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        // Refuses overlong forms (C0 AF would give 0x2F, below the 0x80 that two bytes need),
        // surrogates and values past the end of Unicode.
        if (cp < minimum[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

std::string formatCents(int64_t cents) {
    char buffer[32];
    const bool negative = cents < 0;
    // Negating INT64_MIN would overflow, so one is added before the negation and one after it.
    // Splitting the magnitude prints -5 as "-0.05".
    const uint64_t magnitude = negative ? static_cast<uint64_t>(-(cents + 1)) + 1 : static_cast<uint64_t>(cents);
    std::snprintf(buffer, sizeof buffer, "%s%llu.%02llu", negative ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 100), static_cast<unsigned long long>(magnitude % 100));
    return buffer;
}

std::optional<int64_t> parseCents(std::string_view text) {
    const size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    if (whole.empty() || whole.size() > 10 || fraction.size() > 2) return std::nullopt;
    if (dot != std::string_view::npos && fraction.empty()) return std::nullopt;
    int64_t value = 0;
    for (const char c : whole) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    int64_t hundredths = 0;
    // Missing decimals count as 0: "12.5" reads 5 and 0, giving 12 * 100 + 50 = 1250.
    for (size_t k = 0; k < 2; ++k) {
        const char c = k < fraction.size() ? fraction[k] : '0';
        if (c < '0' || c > '9') return std::nullopt;
        hundredths = hundredths * 10 + (c - '0');
    }
    if (value > 1000000000) return std::nullopt;
    return value * 100 + hundredths;
}

// One pass over the input, so the '&' of an entity just written is not escaped again.
std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace gameserver
