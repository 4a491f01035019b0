/*
 * Converts between outside text and the values the server works with: percent-encoding, form
 * bodies, account codes, money, and the checks on payee data. The parsers refuse bad input by
 * returning an empty optional, and the checks return false, so callers see no half-read value.
 * parseForm() builds on percentDecode(), and both text checks run on one UTF-8 walker, to which
 * each passes its own rule per code point. The functions keep no state between calls.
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

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && plusIsSpace) {
            out += ' ';
        } else if (c == '%') {
            // i + 2 is the index of the second digit and must lie inside the text: "%41" passes
            // with 2 < 3, "%4" does not.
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

std::string percentEncode(std::string_view text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        // Made unsigned because char may be signed: a byte such as 0xE9 would otherwise shift to a
        // negative index into digits.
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
        const std::string_view segment = body.substr(start, end - start);
        if (!segment.empty()) {
            // Only the first '=' separates, so "a=b=c" is the name "a" with the value "b=c". The
            // split comes before decoding, so an encoded %3D or %26 stays part of its name or
            // value.
            const size_t eq = segment.find('=');
            auto name = percentDecode(segment.substr(0, eq));
            auto value = percentDecode(eq == std::string_view::npos ? std::string_view() : segment.substr(eq + 1));
            if (!name || !value) return std::nullopt;
            // Names are compared after decoding, so "a=1&%61=2" also counts as a name given twice.
            if (!fields.emplace(std::move(*name), std::move(*value)).second) return std::nullopt;
        }
        start = end + 1;
    }
    return fields;
}

std::optional<int64_t> parseUserCode(std::string_view text) {
    // Nineteen digits are at most 9999999999999999999, which still fits in uint64_t, so the loop
    // cannot overflow and the limit is checked once at the end. Refusing a leading '0' also
    // refuses zero itself.
    if (text.empty() || text.size() > 19 || text[0] == '0') return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(value);
}

namespace {

// Walks well-formed UTF-8, handing each code point to `accept`; false for
// malformed text or a code point refused.
template <class Accept>
bool everyCodePoint(std::string_view text, Accept accept) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int extra;
        uint32_t cp;
        if (c < 0x80) {
            extra = 0;
            cp = c;
        } else if ((c & 0xe0) == 0xc0) {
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
        // i + extra is the index of the sequence's last byte; a text that ends in the middle of a
        // character is refused before that byte is read.
        if (i + static_cast<size_t>(extra) >= text.size() && extra > 0) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xc0) != 0x80) return false;
            // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes (3 << 6) |
            // 0x29 = 0xE9.
            cp = (cp << 6) | (cc & 0x3f);
        }
        // The smallest code point that needs this many extra bytes. It refuses overlong forms: C0
        // AF decodes to 0x2F, below the minimum of 0x80 for two bytes, so one character has only
        // one accepted spelling. Surrogates and values above 0x10FFFF are refused with it.
        static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        if (!accept(cp)) return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// Unicode's control (Cc) and format (Cf) characters, and the line and
// paragraph separators: invisible or reordering text, so a value that holds
// one does not read as what it is.
bool isControlOrFormat(uint32_t cp) {
    if (cp < 0x20 || (cp >= 0x7f && cp <= 0x9f)) return true;
    static const uint32_t ranges[][2] = {
        {0x00ad, 0x00ad},   {0x0600, 0x0605},   {0x061c, 0x061c},   {0x06dd, 0x06dd},   {0x070f, 0x070f},
        {0x0890, 0x0891},   {0x08e2, 0x08e2},   {0x180e, 0x180e},   {0x200b, 0x200f},   {0x2028, 0x202e},
        {0x2060, 0x2064},   {0x2066, 0x206f},   {0xfeff, 0xfeff},   {0xfff9, 0xfffb},   {0x110bd, 0x110bd},
        {0x110cd, 0x110cd}, {0x13430, 0x1343f}, {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a}, {0xe0001, 0xe0001},
        {0xe0020, 0xe007f},
    };
    for (const auto& r : ranges) {
        if (cp >= r[0] && cp <= r[1]) return true;
    }
    return false;
}

}  // namespace

// Looser than isPayeeText(): an empty text passes, and so do the controls from 0x80 to 0x9F and
// the format characters.
bool isCleanText(std::string_view text) {
    return everyCodePoint(text, [](uint32_t cp) { return cp >= 0x20 ? cp != 0x7f : cp == '\t'; });
}

bool isPayeeText(std::string_view text, size_t maxCharacters) {
    size_t count = 0;
    bool visible = false;
    const bool ok = everyCodePoint(text, [&](uint32_t cp) {
        // Returning false stops the walk, so a text over the limit is not read to its end.
        // Characters are counted as code points, not bytes.
        if (isControlOrFormat(cp) || ++count > maxCharacters) return false;
        // Plain, ideographic and no-break spaces are allowed but do not count as visible, so a
        // text made only of them fails.
        if (cp != ' ' && cp != 0x3000 && cp != 0xa0) visible = true;
        return true;
    });
    return ok && visible;
}

bool isPhoneNumber(std::string_view text) {
    size_t digits = 0;
    if (text.size() > 32) return false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c != ' ' && c != '+' && c != '-') {
            return false;
        }
    }
    // Counts digits only; the separators are bounded by the 32 characters checked above.
    return digits >= 3 && digits <= 20;
}

std::string formatCents(int64_t cents) {
    char buffer[32];
    const bool negative = cents < 0;
    // Adding 1 before negating keeps the smallest int64_t from overflowing. For -5 it computes 4
    // and then 5, which prints as "-0.05".
    const uint64_t magnitude = negative ? static_cast<uint64_t>(-(cents + 1)) + 1 : static_cast<uint64_t>(cents);
    std::snprintf(buffer, sizeof buffer, "%s%llu.%02llu", negative ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 100), static_cast<unsigned long long>(magnitude % 100));
    return buffer;
}

std::optional<int64_t> parseCents(std::string_view text) {
    const size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    // At most ten whole digits keep value, and value * 100 after it, well inside int64_t.
    if (whole.empty() || whole.size() > 10 || fraction.size() > 2) return std::nullopt;
    if (dot != std::string_view::npos && fraction.empty()) return std::nullopt;
    int64_t value = 0;
    for (const char c : whole) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    int64_t hundredths = 0;
    for (size_t k = 0; k < 2; ++k) {
        // Missing decimals count as zeros: "12.5" reads '5' and '0', so 12 * 100 + 50 = 1250.
        const char c = k < fraction.size() ? fraction[k] : '0';
        if (c < '0' || c > '9') return std::nullopt;
        hundredths = hundredths * 10 + (c - '0');
    }
    if (value > 1000000000) return std::nullopt;
    return value * 100 + hundredths;
}

std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the source, so the '&' of an entity just written is not escaped again.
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
