// Internal to the QR encoder (QR_Encode.cpp, QR_Modules.cpp): the tables the
// QR Code standard fixes, the GF(256) arithmetic with the Reed-Solomon
// generator polynomials, and the module flags.
#pragma once

#include <array>
#include <cstdint>

#include "player/QR_Encode.h"

namespace tessel::qr_tables {

// ---------------------------------------------------------------------------------------------------
// Tables fixed by the QR Code standard
// ---------------------------------------------------------------------------------------------------

// Error-correction codewords per block and number of blocks, per version (index 0 = version 1) and
// level (L, M, Q, H).
constexpr uint8_t kEccPerBlock[4][40] = {
    {7, 10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
};
constexpr uint8_t kBlockCount[4][40] = {
    {1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6, 6, 6, 7, 8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {1, 1, 1, 2, 2, 4, 4, 4, 5, 5, 5, 8, 9, 9, 10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {1, 1, 2, 2, 4, 4, 6, 6, 8, 8, 8, 10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {1, 1, 2, 4, 4, 4, 5, 6, 8, 8, 11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
};

// Centre coordinates of the alignment patterns (rows and columns alike), 0-terminated.
constexpr uint8_t kAlignment[40][8] = {
    {0},
    {6, 18},
    {6, 22},
    {6, 26},
    {6, 30},
    {6, 34},
    {6, 22, 38},
    {6, 24, 42},
    {6, 26, 46},
    {6, 28, 50},
    {6, 30, 54},
    {6, 32, 58},
    {6, 34, 62},
    {6, 26, 46, 66},
    {6, 26, 48, 70},
    {6, 26, 50, 74},
    {6, 30, 54, 78},
    {6, 30, 56, 82},
    {6, 30, 58, 86},
    {6, 34, 62, 90},
    {6, 28, 50, 72, 94},
    {6, 26, 50, 74, 98},
    {6, 30, 54, 78, 102},
    {6, 28, 54, 80, 106},
    {6, 32, 58, 84, 110},
    {6, 30, 58, 86, 114},
    {6, 34, 62, 90, 118},
    {6, 26, 50, 74, 98, 122},
    {6, 30, 54, 78, 102, 126},
    {6, 26, 52, 78, 104, 130},
    {6, 30, 56, 82, 108, 134},
    {6, 34, 60, 86, 112, 138},
    {6, 30, 58, 86, 114, 142},
    {6, 34, 62, 90, 118, 146},
    {6, 30, 54, 78, 102, 126, 150},
    {6, 24, 50, 76, 102, 128, 154},
    {6, 28, 54, 80, 106, 132, 158},
    {6, 32, 58, 84, 110, 136, 162},
    {6, 26, 54, 82, 110, 138, 166},
    {6, 30, 58, 86, 114, 142, 170},
};

// Character-count indicator widths per mode (numeric, alphanumeric, 8-bit, Kanji) and version group.
constexpr uint8_t kCountBits[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};
constexpr uint8_t kModeIndicator[4] = {0x1, 0x2, 0x4, 0x8};
// Level bits of the format information, for L, M, Q, H.
constexpr uint16_t kLevelFormatBits[4] = {1, 0, 3, 2};

constexpr int AlignmentCount(int version) {
    int n = 0;
    while (n < 8 && kAlignment[version - 1][n] != 0) ++n;
    return n;
}

// Codewords of a symbol: every module that is not part of a function pattern carries one bit; the
// few modules left over after the last whole codeword are remainder bits.
constexpr int TotalCodeWords(int version) {
    const int size = 17 + 4 * version;
    int function = 3 * 64            // finder patterns with their separators
                   + 2 * (size - 16)  // timing patterns
                   + 2 * 15 + 1;      // format information and the dark module
    const int n = AlignmentCount(version);
    if (n > 0) function += (n * n - 3) * 25 - 2 * 5 * (n - 2);   // those on a timing line share 5 modules
    if (version >= 7) function += 2 * 18;
    return (size * size - function) / 8;
}

constexpr std::array<int16_t, 41> MakeTotals() {
    std::array<int16_t, 41> t{};
    for (int v = 1; v <= 40; ++v) t[v] = static_cast<int16_t>(TotalCodeWords(v));
    return t;
}
constexpr std::array<int16_t, 41> kTotalCodeWords = MakeTotals();

constexpr int DataCodeWords(int version, int level) {
    return kTotalCodeWords[version] - kEccPerBlock[level][version - 1] * kBlockCount[level][version - 1];
}

static_assert(kTotalCodeWords[1] == 26 && kTotalCodeWords[7] == 196 && kTotalCodeWords[40] == 3706);
static_assert(DataCodeWords(40, 0) == CQR_Encode::kMaxDataCodeWords);
static_assert(DataCodeWords(1, 3) == 9 && DataCodeWords(40, 3) == 1276);

constexpr int LongestBlock() {
    int m = 0;
    for (int l = 0; l < 4; ++l)
        for (int v = 1; v <= 40; ++v) {
            const int b = kBlockCount[l][v - 1];
            const int len = (kTotalCodeWords[v] + b - 1) / b;
            if (len > m) m = len;
        }
    return m;
}
static_assert(LongestBlock() == CQR_Encode::kMaxCodeBlock);

// ---------------------------------------------------------------------------------------------------
// GF(256) arithmetic and the Reed-Solomon generator polynomials
// ---------------------------------------------------------------------------------------------------

struct Field {
    uint8_t exp[512];
    uint8_t log[256];
};

constexpr Field MakeField() {
    Field f{};
    int x = 1;
    for (int i = 0; i < 255; ++i) {
        f.exp[i] = static_cast<uint8_t>(x);
        f.log[x] = static_cast<uint8_t>(i);
        x <<= 1;
        if (x & 0x100) x ^= 0x11D;
    }
    for (int i = 255; i < 512; ++i) f.exp[i] = f.exp[i - 255];
    return f;
}
constexpr Field kField = MakeField();

constexpr int kMaxEcc = 30;

// kGenerator[e][j]: logarithm of the coefficient of x^(e-1-j) of the monic generator polynomial of
// degree e, the product of (x - alpha^i) for i = 0 .. e-1.
struct Generators {
    uint8_t log[kMaxEcc + 1][kMaxEcc];
    bool allNonZero;
};

constexpr Generators MakeGenerators() {
    Generators g{};
    g.allNonZero = true;
    for (int e = 1; e <= kMaxEcc; ++e) {
        uint8_t poly[kMaxEcc + 1] = {1};   // highest power first
        for (int i = 0; i < e; ++i) {
            const uint8_t root = kField.exp[i];
            // poly * (x + root), degree i -> i + 1
            poly[i + 1] = 0;
            for (int j = i + 1; j >= 1; --j) {
                const uint8_t c = poly[j - 1];
                const uint8_t prod = c == 0 ? 0 : kField.exp[kField.log[c] + kField.log[root]];
                poly[j] = static_cast<uint8_t>(poly[j] ^ prod);
            }
        }
        for (int j = 0; j < e; ++j) {
            if (poly[j + 1] == 0) g.allNonZero = false;
            g.log[e][j] = kField.log[poly[j + 1]];
        }
    }
    return g;
}
constexpr Generators kGenerators = MakeGenerators();
static_assert(kGenerators.allNonZero, "the division loop relies on non-zero generator coefficients");

constexpr uint8_t kDark = 0x01;
constexpr uint8_t kFunction = 0x02;

constexpr int VersionGroup(int version) { return version <= 9 ? 0 : version <= 26 ? 1 : 2; }
constexpr int kGroupFirst[3] = {1, 10, 27};
constexpr int kGroupLast[3] = {9, 26, 40};

}  // namespace tessel::qr_tables
