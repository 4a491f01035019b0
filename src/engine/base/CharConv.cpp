/*
 * Reads and prints floating-point numbers with the C library's strtod and snprintf under the rules
 * of <charconv>. Reading first measures how much of the range fits the grammar, then copies just
 * that part into a terminated string for strtod, so the C library never sees text the grammar
 * refuses. Shortest printing raises the precision until the digits read back as the same number,
 * lays them out in fixed and scientific form and keeps the shorter. Printed text reaches the
 * caller's range through one copy step, which checks the room.
 */
#include "engine/base/CharConv.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace engine::charconv_fallback {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The part of [first, last) that reads as a number in the given format,
// following <charconv>'s grammar: an optional '-', then "inf", "infinity",
// "nan" or digits with an optional point and (unless fixed) an exponent.
std::size_t numberLength(const char* first, const char* last, std::chars_format format) {
    const char* p = first;
    if (p < last && *p == '-') ++p;
    // The length test comes first so that nothing at or past `last` is read. Setting bit 0x20
    // folds ASCII capitals to lower case, so the words passed in must be lower case.
    auto startsWith = [&](const char* word) {
        const std::size_t n = std::strlen(word);
        if (std::size_t(last - p) < n) return false;
        for (std::size_t i = 0; i < n; ++i)
            if ((p[i] | 0x20) != word[i]) return false;
        return true;
    };
    // Tested before "inf", which would also match here and leave "inity" unread.
    if (startsWith("infinity")) return std::size_t(p + 8 - first);
    if (startsWith("inf")) return std::size_t(p + 3 - first);
    if (startsWith("nan")) {
        const char* q = p + 3;
        if (q < last && *q == '(') {
            const char* r = q + 1;
            while (r < last && (isDigit(*r) || ((*r | 0x20) >= 'a' && (*r | 0x20) <= 'z') || *r == '_')) ++r;
            // The bracketed part counts only when it is closed: "nan(12)" has length 7, "nan(12"
            // has length 3.
            if (r < last && *r == ')') q = r + 1;
        }
        return std::size_t(q - first);
    }
    const char* digits = p;
    while (p < last && isDigit(*p)) ++p;
    bool any = p > digits;
    if (p < last && *p == '.') {
        const char* q = p + 1;
        while (q < last && isDigit(*q)) ++q;
        // One digit on either side of the point is enough: "5." and ".5" are numbers, "." and "-."
        // are not.
        any = any || q > p + 1;
        p = q;
    }
    if (!any) return 0;
    if (format != std::chars_format::fixed && p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < last && (*q == '+' || *q == '-')) ++q;
        const char* exponent = q;
        while (q < last && isDigit(*q)) ++q;
        // An exponent without digits is left unread, so "2e+" has length 1 while "2e+5" has length
        // 4.
        if (q > exponent) p = q;
    }
    return std::size_t(p - first);
}

template <class T>
std::from_chars_result parse(const char* first, const char* last, T& value, std::chars_format format) {
    const std::size_t n = numberLength(first, last, format);
    if (n == 0) return {first, std::errc::invalid_argument};
    // strtod needs a terminator, which the caller's range may lack. The cut also keeps it from
    // reading further than measured: of "0x10" it gets only "0", not a hexadecimal number.
    const std::string text(first, n);
    // strtod sets errno on a range error but does not reset it on success.
    errno = 0;
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    // ERANGE alone is not enough, since it may also be set for a tiny subnormal result that is
    // still usable. The text "inf" gives infinity without ERANGE and passes.
    if (errno == ERANGE && (std::isinf(d) || d == 0.0)) return {first + n, std::errc::result_out_of_range};
    if constexpr (std::is_same_v<T, float>) {
        // Read from the text again, because narrowing `d` would round twice and could miss the
        // nearest float.
        const float f = std::strtof(text.c_str(), nullptr);
        // "1e39" is finite as a double but too large for a float; the text "inf" is infinite in
        // both and is accepted.
        if (std::isinf(f) && !std::isinf(d)) return {first + n, std::errc::result_out_of_range};
        value = f;
    } else {
        value = d;
    }
    return {first + n, std::errc()};
}

std::to_chars_result copyOut(char* first, char* last, const std::string& text) {
    // Text that does not fit is not written even in part. No terminator is added on success; the
    // returned pointer marks the end.
    if (std::size_t(last - first) < text.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

// The shortest decimal digits (no point) and the exponent of the first digit
// that read back as `value` at the given precision.
template <class T>
void shortestDigits(T value, std::string& digits, int& exponent) {
    char buffer[64];
    // Seventeen significant digits identify every double, so the loop needs no more. For 0.25 the
    // first try is "2e-01", which differs; the second, "2.5e-01", matches and gives digits "25"
    // and exponent -1.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, double(value));
        bool same;
        if constexpr (std::is_same_v<T, float>) {
            // Compared as a float, or 0.1f would need many more digits to match its exact double
            // value.
            same = std::strtof(buffer, nullptr) == value;
        } else {
            same = std::strtod(buffer, nullptr) == value;
        }
        if (same || precision == 17) break;
    }
    const char* e = std::strchr(buffer, 'e');
    exponent = std::atoi(e + 1);
    digits.clear();
    for (const char* p = buffer; p < e; ++p)
        if (isDigit(*p)) digits += *p;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

template <class T>
std::to_chars_result shortest(char* first, char* last, T value) {
    if (std::isnan(value)) return copyOut(first, last, std::signbit(value) ? "-nan" : "nan");
    if (std::isinf(value)) return copyOut(first, last, value < 0 ? "-inf" : "inf");
    std::string sign = std::signbit(value) ? "-" : "";
    // Zero is handled apart, with its sign kept, so the layout below can count on a nonzero
    // leading digit.
    if (value == 0) return copyOut(first, last, sign + "0");
    std::string digits;
    int exponent = 0;
    shortestDigits(std::fabs(value), digits, exponent);
    const int count = int(digits.size());
    std::string fixed;
    // The digits end at or before the units place: 1200 has digits "12" and exponent 3, and 3 >=
    // 1.
    if (exponent >= count - 1) {
        // A whole number: of the texts of this length, the one nearest the
        // value is its exact digits.
        char exact[400];
        std::snprintf(exact, sizeof exact, "%.0f", std::fabs(double(value)));
        fixed = exact;
    } else if (exponent >= 0) {
        // 12.5 has digits "125" and exponent 1, so two digits go before the point.
        fixed = digits.substr(0, std::size_t(exponent + 1)) + "." + digits.substr(std::size_t(exponent + 1));
    } else {
        // 0.0025 has digits "25" and exponent -3, so two zeros follow the point.
        fixed = "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
    }
    std::string scientific = digits.substr(0, 1);
    if (count > 1) scientific += "." + digits.substr(1);
    char e[16];
    // At least two exponent digits, as <charconv> writes them. They count in the choice below:
    // "10000" ties with "1e+04" and stays fixed, while "100000" loses to "1e+05".
    std::snprintf(e, sizeof e, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    scientific += e;
    return copyOut(first, last, sign + (fixed.size() <= scientific.size() ? fixed : scientific));
}

}  // namespace

std::from_chars_result fromChars(const char* first, const char* last, double& value, std::chars_format format) {
    return parse(first, last, value, format);
}

std::from_chars_result fromChars(const char* first, const char* last, float& value, std::chars_format format) {
    return parse(first, last, value, format);
}

std::to_chars_result toChars(char* first, char* last, double value) { return shortest(first, last, value); }

std::to_chars_result toChars(char* first, char* last, float value) { return shortest(first, last, value); }

std::to_chars_result toChars(char* first, char* last, double value, std::chars_format format, int precision) {
    // A local buffer is used because snprintf also writes a terminator, for which the caller's
    // range may have no room.
    char buffer[400];
    const char* conversion = format == std::chars_format::fixed        ? "%.*f"
                             : format == std::chars_format::scientific ? "%.*e"
                                                                       : "%.*g";
    const int n = std::snprintf(buffer, sizeof buffer, conversion, precision, value);
    // snprintf returns the length the whole text needs, so 400 or more means it was cut. Fixed
    // 1e308 at precision 100 needs 410 characters and is reported as too large.
    if (n < 0 || n >= int(sizeof buffer)) return {last, std::errc::value_too_large};
    return copyOut(first, last, std::string(buffer, std::size_t(n)));
}

}  // namespace engine::charconv_fallback
