/*
 * Converts text one character at a time in both directions. Each direction decodes a whole code
 * point, checks it and writes it in the other encoding, so malformed input becomes U+FFFD and the
 * conversion carries on after it.
 */
#include "services/Utf16.h"

#include <cstdint>

namespace VeskoLibrary {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Expects a value of at most U+10FFFF and does not check it. U+20AC, for example, takes the
// three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Enough for any input: no sequence yields more UTF-16 units than it has bytes.
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const uint8_t lead = p[i];
        int length = 0;
        // `least` is the smallest value that needs this many bytes; a smaller result is an
        // overlong form.
        char32_t c = 0, least = 0;
        if (lead < 0x80) {
            out += char16_t(lead);
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, c = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, c = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, c = lead & 0x07, least = 0x10000;
        } else {
            out += char16_t(kReplacement);
            ++i;
            continue;
        }
        int taken = 1;
        // Stops at the first byte that is not a continuation, leaving it to be read as a new lead:
        // E2 82 41 gives one U+FFFD and then "A".
        while (taken < length && i + std::size_t(taken) < n && (p[i + std::size_t(taken)] & 0xC0) == 0x80) {
            c = (c << 6) | (p[i + std::size_t(taken)] & 0x3F);
            ++taken;
        }
        i += std::size_t(taken);
        if (taken < length || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += char16_t(kReplacement);
        } else if (c >= 0x10000) {
            // U+1F600 leaves 0xF600 here, whose upper bits 0x3D and lower ten bits 0x200 give the
            // pair D83D DE00.
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            // The low half was used with the high one; without this step it would be read again as
            // unpaired.
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

}  // namespace VeskoLibrary
