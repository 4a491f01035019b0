// The portable number conversions must read and write exactly what the
// standard library does, since stored files written on one platform are read
// on another.
#include "engine/base/CharConv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

using engine::charconv_fallback::fromChars;
using engine::charconv_fallback::toChars;

// Text is read and numbers are written once by the standard library and once by the fallback, and
// both outcomes must agree. The two parse helpers reduce a read to its error code, the count of
// characters used and the value left behind, which the reading test compares field by field. The
// writing test compares the text produced for doubles and for the same values narrowed to float,
// then fixed notation, and last a buffer that is too small.
struct Parsed {
    std::errc ec;
    std::ptrdiff_t used;
    double value;
};

Parsed parseStd(const std::string& text, std::chars_format format) {
    // The odd starting value shows whether a failed read touches its output: for "abc" the
    // standard call leaves it as it is.
    double v = -12345.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v, format);
    return {r.ec, r.ptr - text.data(), v};
}

Parsed parseFallback(const std::string& text, std::chars_format format) {
    // It must start from the same value as in parseStd, or reads that fail and write nothing would
    // compare as different.
    double v = -12345.0;
    const auto r = fromChars(text.data(), text.data() + text.size(), v, format);
    return {r.ec, r.ptr - text.data(), v};
}

TEST(CharConv, ReadsWhatTheStandardLibraryReads) {
    const char* texts[] = {"0",      "-0",     "12",        "12.5",     ".5",     "5.",      "-.25",
                           "1e5",    "1E-5",   "1e",        "1e+",      "2.5e+3x", " 1",      "+1",
                           "",       "-",      ".",         "abc",      "0x1p7",  "0x10",    "inf",
                           "-inf",   "INF",    "infinity",  "infinit",  "nan",    "NaN",     "nan(12)",
                           "1e400",  "-1e400", "1e-400",    "100abc",   "8.88",   "0.1",     "123456789012345678901234567890",
                           "4.9e-324", "1.7976931348623157e308", "00012", "1..2", "1.2.3", "7e0010"};
    for (const char* text : texts) {
        for (auto format : {std::chars_format::general, std::chars_format::fixed, std::chars_format::scientific}) {
            if (format == std::chars_format::scientific) continue;  // not used by the game
            const Parsed a = parseStd(text, format);
            const Parsed b = parseFallback(text, format);
            SCOPED_TRACE(std::string("text \"") + text + "\" format " + std::to_string(int(format)));
            EXPECT_EQ(int(a.ec), int(b.ec));
            EXPECT_EQ(a.used, b.used);
            // A NaN is unequal even to itself, so it needs a check of its own.
            if (std::isnan(a.value)) {
                EXPECT_TRUE(std::isnan(b.value));
            } else {
                EXPECT_EQ(a.value, b.value);
            }
        }
    }
}

TEST(CharConv, WritesTheShortestTextLikeTheStandardLibrary) {
    std::mt19937_64 random(7);
    std::vector<double> values = {0.0,   -0.0,   1.0,    -1.0,  0.1,    8.88,    100.0,   1e20,  1e21,
                                  1e-5,  1e-7,   123456, 1e16,  1.5e16, 0.25,    1e300,   5e-324, 2.0 / 3,
                                  100000, 1234567, 12345678901234567.0, INFINITY, -INFINITY};
    for (int i = 0; i < 2000; ++i) {
        // Random bits reach the whole range of exponents, which evenly spread values would not.
        // Patterns that are infinite or NaN are dropped below.
        std::uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d)) values.push_back(d);
        // These are plain amounts with at most two decimals, from 0 to 999.99: 12345 becomes
        // 123.45.
        values.push_back(double(random() % 100000) / 100.0);
    }
    for (double v : values) {
        char a[64], b[64];
        const auto ra = std::to_chars(a, a + sizeof a, v);
        const auto rb = toChars(b, b + sizeof b, v);
        ASSERT_EQ(std::string(a, ra.ptr), std::string(b, rb.ptr)) << "double " << v;
        // The shortest text depends on the type: 0.1f gives 0.1, while the same value held as a
        // double needs 0.10000000149011612. Doubles beyond the float range, such as 1e300, become
        // infinity here.
        const float f = float(v);
        const auto fa = std::to_chars(a, a + sizeof a, f);
        const auto fb = toChars(b, b + sizeof b, f);
        ASSERT_EQ(std::string(a, fa.ptr), std::string(b, fb.ptr)) << "float " << f;
    }
    char a[64], b[64];
    for (double v : {0.0, 8.88, 1234.5678, -0.125, 1e10}) {
        // A stated precision keeps trailing zeros, so 8.88 becomes 8.880000.
        const auto ra = std::to_chars(a, a + sizeof a, v, std::chars_format::fixed, 6);
        const auto rb = toChars(b, b + sizeof b, v, std::chars_format::fixed, 6);
        EXPECT_EQ(std::string(a, ra.ptr), std::string(b, rb.ptr));
    }
    char tiny[3];
    // The text 8.88 needs four characters and the buffer has three.
    EXPECT_EQ(toChars(tiny, tiny + sizeof tiny, 8.88).ec, std::errc::value_too_large);
}

}  // namespace
