// The encoder's symbols are read back with zbarimg (zbar-tools), an independent decoder; the expected
// capacities are those published for QR Code symbols, and the mask test recomputes the penalty rules
// with its own plain loops.
#include "player/QR_Encode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

// Every allocation of this test program is counted, to see that an encoding makes none.
namespace {
long gAllocations = 0;
}
// Out of line, so that the compiler does not pair the inlined free() with the new-expressions.
__attribute__((noinline)) void* operator new(std::size_t n) {
    ++gAllocations;
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using tessel::CQR_Encode;

enum { L = 0, M = 1, Q = 2, H = 3 };

// Writes the symbol as a grey-scale picture (4 pixels per module, 4 modules of quiet zone) and returns
// what zbarimg reads from it, as raw bytes.
std::string ZbarRead(const CQR_Encode& qr) {
    static int counter = 0;
    // The process id keeps test programs that ctest runs side by side out of each other's files.
    const std::string path = testing::TempDir() + "qr_symbol_" + std::to_string(::getpid()) + "_" +
                             std::to_string(++counter) + ".pgm";
    const int scale = 4, quiet = 4, n = qr.m_nSymbolSize, width = (n + 2 * quiet) * scale;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return "<cannot write " + path + ">";
    std::fprintf(f, "P5\n%d %d\n255\n", width, width);
    std::vector<unsigned char> row(static_cast<size_t>(width));
    for (int py = 0; py < width; ++py) {
        for (int px = 0; px < width; ++px) {
            const int x = px / scale - quiet, y = py / scale - quiet;
            const bool dark = x >= 0 && y >= 0 && x < n && y < n && qr.m_byModuleData[x][y] != 0;
            row[static_cast<size_t>(px)] = dark ? 0 : 255;
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);

    const std::string command = "zbarimg --raw -q --oneshot -Sbinary '" + path + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return "<cannot run zbarimg>";
    std::string out;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, got);
    std::remove(path.c_str());
    return out;
}

std::string Repeat(const std::string& unit, size_t length) {
    std::string s;
    while (s.size() < length) s += unit;
    s.resize(length);
    return s;
}

std::string Digits(size_t n) { return Repeat("3141592653589793238462643383279", n); }
// Every alphanumeric character; digits stand alone, since a run of digits is cheaper as its own segment.
std::string Alnum(size_t n) { return Repeat("HTTP://PEBBLIX.EXAMPLE/ A0B1C2D3E4F5G6H7I8J9KLMNOPQRSTUVWXYZ $%*+-./:", n); }
// Bytes of the 8-bit class only: lower case, punctuation, control and Latin-1 bytes that cannot start
// a Kanji pair.
std::string Bytes(size_t n) { return Repeat("pebblix_invite;\xc0\xdf\xf1\xfc!~#&=?\xa5\x01\x7f\xff", n); }
// n Shift JIS Kanji characters (2n bytes), drawn from both Kanji byte ranges.
std::string Kanji(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        const bool high = i % 3 == 0;
        s += static_cast<char>(high ? 0xE0 + i % 11 : 0x88 + i % 23);
        s += static_cast<char>(0x9F + (i * 7) % 90);
    }
    return s;
}

std::string InviteLink(const std::string& code) {
    return "https://pebblix.example.com/pebblix/invite.do?c=" + code;
}

// ------------------------------------------------------------------------------------------------

struct CapacityCase {
    const char* name;
    int level;
    int version;
    std::string (*make)(size_t);
    size_t capacity;   // characters (Kanji: characters of two bytes)
};

// A text of exactly the published capacity gets that version and reads back; one character more needs
// the next version, and past version 40 encoding fails.
TEST(QrEncode, CapacityBoundariesAcrossVersionsLevelsAndModes) {
    const CapacityCase cases[] = {
        {"1-L numeric", L, 1, Digits, 41},      {"1-M 8-bit", M, 1, Bytes, 14},
        {"1-Q Kanji", Q, 1, Kanji, 7},          {"1-H alphanumeric", H, 1, Alnum, 10},
        {"2-L 8-bit", L, 2, Bytes, 32},         {"2-M Kanji", M, 2, Kanji, 16},
        {"2-Q alphanumeric", Q, 2, Alnum, 29},  {"2-H numeric", H, 2, Digits, 34},
        {"7-L alphanumeric", L, 7, Alnum, 224}, {"7-M numeric", M, 7, Digits, 293},
        {"7-Q Kanji", Q, 7, Kanji, 53},         {"7-H 8-bit", H, 7, Bytes, 64},
        {"10-L numeric", L, 10, Digits, 652},   {"10-M alphanumeric", M, 10, Alnum, 311},
        {"10-Q 8-bit", Q, 10, Bytes, 151},      {"10-H Kanji", H, 10, Kanji, 74},
        {"27-L 8-bit", L, 27, Bytes, 1465},     {"27-M Kanji", M, 27, Kanji, 692},
        {"27-Q numeric", Q, 27, Digits, 1933},  {"27-H alphanumeric", H, 27, Alnum, 910},
        {"40-L alphanumeric", L, 40, Alnum, 4296}, {"40-L 8-bit", L, 40, Bytes, 2953},
        {"40-M 8-bit", M, 40, Bytes, 2331},     {"40-Q numeric", Q, 40, Digits, 3993},
        {"40-H Kanji", H, 40, Kanji, 784},
    };
    for (const CapacityCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto qr = std::make_unique<CQR_Encode>();
        const std::string text = c.make(c.capacity);
        ASSERT_TRUE(qr->EncodeData(c.level, 0, true, -1, text.data(), static_cast<int>(text.size())));
        EXPECT_EQ(qr->m_nVersion, c.version);
        EXPECT_EQ(qr->m_nSymbolSize, 17 + 4 * c.version);
        EXPECT_EQ(qr->SegmentCount(), 1);
        EXPECT_EQ(ZbarRead(*qr), text);

        const std::string longer = c.make(c.capacity + 1);
        const bool ok = qr->EncodeData(c.level, 0, true, -1, longer.data(), static_cast<int>(longer.size()));
        if (c.version == 40) {
            EXPECT_FALSE(ok);
        } else {
            ASSERT_TRUE(ok);
            EXPECT_EQ(qr->m_nVersion, c.version + 1);
        }
    }
}

struct TextCase {
    const char* name;
    int level;
    int version;   // requested (0: automatic); a requested version must be the one used
    bool autoExtent;
    std::string text;
};

TEST(QrEncode, MixedTextsReadBackAtEveryLevel) {
    const std::string mixed = "Level 42 cleared! Score 1234567890 \x93\x5f\xe4\xaa PEBBLIX-BOOST x3 caf\xe9";
    const TextCase cases[] = {
        {"invite link L", L, 0, true, InviteLink("8F3KQ2")},
        {"invite link M", M, 0, true, InviteLink("8F3KQ2")},
        {"invite link Q", Q, 0, true, InviteLink("8F3KQ2")},
        {"invite link H", H, 0, true, InviteLink("8F3KQ2")},
        {"long invite code, version 7", L, 7, false, InviteLink(Digits(60) + Alnum(40))},
        {"mixed classes, version 7", M, 7, false, mixed},
        {"mixed classes, version 10", Q, 10, false, mixed + mixed},
        {"mixed classes, version 27", H, 27, false, Repeat(mixed, 300)},
        {"mixed classes, version 40", L, 40, false, Repeat(mixed + Digits(30) + Kanji(9), 2600)},
        {"larger version than needed", L, 27, false, "HELLO WORLD"},
        {"too small a version extended", M, 10, true, Bytes(200)},
        {"zero bytes inside", L, 2, false, std::string("a\0b\0\0c12345", 11)},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto qr = std::make_unique<CQR_Encode>();
        ASSERT_TRUE(qr->EncodeData(c.level, c.version, c.autoExtent, -1, c.text.data(), static_cast<int>(c.text.size())));
        if (c.version != 0) {
            EXPECT_EQ(qr->m_nVersion, c.version);
        }
        EXPECT_EQ(ZbarRead(*qr), c.text);
    }
}

// Texts made of random runs of every character class, Kanji pairs at the edges of both byte ranges
// included, read back at every level.
TEST(QrEncode, RandomRunsOfAllClassesReadBack) {
    const std::string classes[] = {"0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:", std::string("abcxyz!?\x01\xff\0", 11),
                                   "\x81\x40\x9f\xfc\xe0\x40\xeb\xbf\x88\x9f\x93\x5f"};
    std::mt19937 random(11);
    auto qr = std::make_unique<CQR_Encode>();
    for (int i = 0; i < 40; ++i) {
        const size_t length = 1 + random() % 600;
        std::string text;
        while (text.size() < length) {
            const int cls = static_cast<int>(random() % 4);
            const std::string& chars = classes[cls];
            const int run = 1 + static_cast<int>(random() % (random() % 2 ? 3 : 25));
            for (int k = 0; k < run; ++k) {
                if (cls == 3) {
                    const size_t pair = (random() % (chars.size() / 2)) * 2;
                    text += chars.substr(pair, 2);
                } else {
                    text += chars[random() % chars.size()];
                }
            }
        }
        const int level = i % 4;
        SCOPED_TRACE(testing::Message() << "case " << i << " level " << level << " length " << text.size());
        ASSERT_TRUE(qr->EncodeData(level, 0, true, -1, text.data(), static_cast<int>(text.size())));
        EXPECT_EQ(ZbarRead(*qr), text);
    }
}

TEST(QrEncode, HelloWorldAtLevelLIsVersion1Alphanumeric) {
    CQR_Encode qr;
    ASSERT_TRUE(qr.EncodeData(L, 0, true, -1, "HELLO WORLD", 0));
    EXPECT_EQ(qr.m_nVersion, 1);
    EXPECT_EQ(qr.m_nSymbolSize, 21);
    ASSERT_EQ(qr.SegmentCount(), 1);
    EXPECT_EQ(qr.SegmentMode(0), CQR_Encode::kModeAlphabet);
    EXPECT_EQ(ZbarRead(qr), "HELLO WORLD");
    for (int x = 0; x < qr.m_nSymbolSize; ++x)
        for (int y = 0; y < qr.m_nSymbolSize; ++y) ASSERT_LE(qr.m_byModuleData[x][y], 1);
}

TEST(QrEncode, RefusesWhatCannotBeEncoded) {
    auto qr = std::make_unique<CQR_Encode>();
    EXPECT_FALSE(qr->EncodeData(L, 0, true, -1, "", 0));
    EXPECT_FALSE(qr->EncodeData(L, 0, true, -1, nullptr, 5));
    EXPECT_EQ(qr->m_nSymbolSize, 0);
    const std::string big = Bytes(100);
    EXPECT_FALSE(qr->EncodeData(L, 2, false, -1, big.c_str(), 0));   // needs version 5
    ASSERT_TRUE(qr->EncodeData(L, 2, true, -1, big.c_str(), 0));
    EXPECT_EQ(qr->m_nVersion, 5);
    EXPECT_FALSE(qr->EncodeData(4, 0, true, -1, "A", 0));
    EXPECT_FALSE(qr->EncodeData(L, 41, true, -1, "A", 0));
    EXPECT_FALSE(qr->EncodeData(L, 0, true, 8, "A", 0));
    const std::string huge = Digits(20000);
    EXPECT_FALSE(qr->EncodeData(L, 0, true, -1, huge.c_str(), 0));
}

TEST(QrEncode, EncodingUsesNoHeap) {
    const std::string texts[] = {InviteLink("8F3KQ2"), Repeat(Bytes(40) + Digits(30) + Kanji(5) + Alnum(20), 2900)};
    auto qr = std::make_unique<CQR_Encode>();
    for (const std::string& text : texts) {
        const long before = gAllocations;
        const bool ok = qr->EncodeData(L, 0, true, -1, text.c_str(), static_cast<int>(text.size()));
        const long allocations = gAllocations - before;
        EXPECT_TRUE(ok);
        EXPECT_EQ(allocations, 0);
    }
}

// Alternating digits and letters start as one segment per character, far more runs than a symbol has
// codewords, yet the whole text fits as one alphanumeric segment.
TEST(QrEncode, AlternatingClassesFillVersion40) {
    auto qr = std::make_unique<CQR_Encode>();
    const std::string text = Repeat("1A", 4296);
    ASSERT_TRUE(qr->EncodeData(L, 0, true, -1, text.c_str(), 0));
    EXPECT_EQ(qr->m_nVersion, 40);
    EXPECT_EQ(qr->SegmentCount(), 1);
    EXPECT_EQ(ZbarRead(*qr), text);

    const std::string longer = Repeat("1A", 4297);
    EXPECT_FALSE(qr->EncodeData(L, 0, true, -1, longer.c_str(), 0));
    const std::string bytes = Repeat("1a", 7000);   // 7000 runs, more than any symbol could hold
    EXPECT_FALSE(qr->EncodeData(L, 0, true, -1, bytes.c_str(), 0));
}

struct SegmentCase {
    std::string text;
    std::vector<std::pair<uint8_t, int>> segments;   // mode, bytes
};

TEST(QrEncode, SegmentsTakeTheCheaperMode) {
    using E = CQR_Encode;
    const SegmentCase cases[] = {
        {"0123456789", {{E::kModeNumeral, 10}}},
        {"pebblix", {{E::kMode8Bit, 7}}},
        {"\x93\x5f\xe4\xaa", {{E::kModeKanji, 4}}},
        // A run of digits between letters stays numeric when that is shorter.
        {"abc123456789012345xyz", {{E::kMode8Bit, 3}, {E::kModeNumeral, 15}, {E::kMode8Bit, 3}}},
        // A lone digit between letters joins them in one 8-bit segment.
        {"a1b", {{E::kMode8Bit, 3}}},
        // A short numeric run next to an alphanumeric one becomes alphanumeric.
        {"12A", {{E::kModeAlphabet, 3}}},
        {"ABCDEFGH12345678901234567890", {{E::kModeAlphabet, 8}, {E::kModeNumeral, 20}}},
        {"0123456789abc", {{E::kModeNumeral, 10}, {E::kMode8Bit, 3}}},
        // Two Kanji and a letter are shorter as bytes; five Kanji are not.
        {"\x93\x5f\xe4\xaa" "a", {{E::kMode8Bit, 5}}},
        {"\x93\x5f\xe4\xaa\x88\xa4\x82\xb5\x82\xc4" "a", {{E::kModeKanji, 10}, {E::kMode8Bit, 1}}},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.text);
        CQR_Encode qr;
        ASSERT_TRUE(qr.EncodeData(L, 0, true, -1, c.text.c_str(), 0));
        std::vector<std::pair<uint8_t, int>> got;
        for (int i = 0; i < qr.SegmentCount(); ++i) got.emplace_back(qr.SegmentMode(i), qr.SegmentLength(i));
        EXPECT_EQ(got, c.segments);
        EXPECT_EQ(ZbarRead(qr), c.text);
    }
}

// The worked example of a 1-M symbol for HELLO WORLD: its 16 data codewords and their 10
// error-correction codewords.
TEST(QrEncode, ReedSolomonCodewordsOfKnownBlock) {
    const uint8_t data[16] = {32, 91, 11, 120, 209, 114, 220, 77, 67, 64, 236, 17, 236, 17, 236, 17};
    const uint8_t expected[10] = {196, 35, 39, 119, 235, 215, 231, 226, 93, 23};
    uint8_t ecc[10] = {};
    ASSERT_TRUE(CQR_Encode::GetRSCodeWord(data, 16, ecc, 10));
    EXPECT_EQ(std::vector<uint8_t>(ecc, ecc + 10), std::vector<uint8_t>(expected, expected + 10));
    EXPECT_FALSE(CQR_Encode::GetRSCodeWord(data, 16, ecc, 31));
}

// Penalty of a finished symbol, written out rule by rule.
int Penalty(const CQR_Encode& qr) {
    const int n = qr.m_nSymbolSize;
    auto at = [&](int x, int y) { return static_cast<int>(qr.m_byModuleData[x][y]); };
    int score = 0;
    for (int dir = 0; dir < 2; ++dir)
        for (int a = 0; a < n; ++a) {
            std::vector<int> line;
            for (int b = 0; b < n; ++b) line.push_back(dir == 0 ? at(b, a) : at(a, b));
            // Runs of five or more.
            for (int b = 0; b < n;) {
                int e = b;
                while (e < n && line[e] == line[b]) ++e;
                if (e - b >= 5) score += 3 + (e - b - 5);
                b = e;
            }
            // 1:1:3:1:1 with four light modules on a side; beyond the edge is quiet zone.
            std::vector<int> padded(4, 0);
            padded.insert(padded.end(), line.begin(), line.end());
            padded.insert(padded.end(), 4, 0);
            const int before[11] = {0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1};
            const int after[11] = {1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0};
            for (size_t s = 0; s + 11 <= padded.size(); ++s) {
                if (std::equal(before, before + 11, padded.begin() + static_cast<long>(s))) score += 40;
                if (std::equal(after, after + 11, padded.begin() + static_cast<long>(s))) score += 40;
            }
        }
    int dark = 0;
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) {
            dark += at(x, y);
            if (x + 1 < n && y + 1 < n && at(x, y) == at(x + 1, y) && at(x, y) == at(x, y + 1) &&
                at(x, y) == at(x + 1, y + 1))
                score += 3;
        }
    const double percent = 100.0 * dark / (n * n);
    score += 10 * static_cast<int>(std::floor(std::abs(percent - 50.0) / 5.0));
    return score;
}

TEST(QrEncode, AutomaticMaskHasTheLowestPenalty) {
    std::vector<TextCase> cases = {
        {"1-L", L, 1, false, "HELLO WORLD"},
        {"7-Q", Q, 7, false, InviteLink("Z9Y8X7")},
        {"12-M", M, 12, false, Bytes(250)},
        {"33-L", L, 33, false, Repeat(InviteLink("Q") + " ", 1500)},
        // Lowest penalty shared by masks 0 and 7, and by masks 4 and 5.
        {"tie 0/7", L, 0, true, "T46"},
        {"tie 4/5", L, 0, true, "T161"},
    };
    // A spread of small symbols, where equal penalties of two masks are common.
    for (int level = L; level <= H; ++level)
        for (int n = 1; n <= 24; n += 3) {
            cases.push_back({"invite", level, 0, true, InviteLink(Alnum(n))});
            cases.push_back({"bytes", level, 0, true, Bytes(n)});
        }
    for (const TextCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " level " << c.level << " length " << c.text.size());
        auto automatic = std::make_unique<CQR_Encode>();
        ASSERT_TRUE(automatic->EncodeData(c.level, c.version, c.autoExtent, -1, c.text.c_str(), 0));
        int best = -1, bestPenalty = 0;
        std::unique_ptr<CQR_Encode> forced[8];
        for (int m = 0; m < 8; ++m) {
            forced[m] = std::make_unique<CQR_Encode>();
            ASSERT_TRUE(forced[m]->EncodeData(c.level, c.version, c.autoExtent, m, c.text.c_str(), 0));
            EXPECT_EQ(forced[m]->m_nMaskingNo, m);
            const int p = Penalty(*forced[m]);
            if (best < 0 || p < bestPenalty) {
                best = m;
                bestPenalty = p;
            }
        }
        EXPECT_EQ(automatic->m_nMaskingNo, best);
        EXPECT_EQ(std::memcmp(automatic->m_byModuleData, forced[best]->m_byModuleData, sizeof automatic->m_byModuleData), 0);
        auto again = std::make_unique<CQR_Encode>();
        ASSERT_TRUE(again->EncodeData(c.level, c.version, c.autoExtent, -1, c.text.c_str(), 0));
        EXPECT_EQ(std::memcmp(automatic->m_byModuleData, again->m_byModuleData, sizeof again->m_byModuleData), 0);
    }
}

TEST(QrEncode, EveryForcedMaskReadsBack) {
    for (int level = L; level <= H; ++level)
        for (int m = 0; m < 8; ++m) {
            SCOPED_TRACE(testing::Message() << "level " << level << " mask " << m);
            auto qr = std::make_unique<CQR_Encode>();
            const std::string text = InviteLink("MASK" + std::to_string(m));
            ASSERT_TRUE(qr->EncodeData(level, 7, false, m, text.c_str(), 0));
            EXPECT_EQ(qr->m_nMaskingNo, m);
            EXPECT_EQ(ZbarRead(*qr), text);
        }
}

}  // namespace
