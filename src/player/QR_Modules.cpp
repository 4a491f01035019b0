// The QR encoder's modules: the function patterns, the codewords and the mask
// laid out on the symbol, and the mask chosen by its penalty over bit lines.
#include "player/QR_Encode.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "player/QR_Tables.h"

namespace tessel {

using namespace qr_tables;

namespace {

// ---------------------------------------------------------------------------------------------------
// Bit lines: one row or column of up to 177 modules, module k at bit k + 4, with four light modules of
// quiet zone on either side.
// ---------------------------------------------------------------------------------------------------

// Where the baseline instruction set has no population count (x86-64), GCC builds the penalty scan
// twice, with and without the instruction, and the loader picks the one the processor can run.
#if defined(__x86_64__) && !defined(__POPCNT__) && defined(__GNUC__) && !defined(__clang__)
#define QR_PENALTY_CLONES __attribute__((target_clones("popcnt", "default")))
#define QR_BUILTIN_POPCOUNT 1
#elif defined(__POPCNT__) || defined(__aarch64__) || defined(__ARM_NEON)
#define QR_PENALTY_CLONES
#define QR_BUILTIN_POPCOUNT 1
#else
#define QR_PENALTY_CLONES
#define QR_BUILTIN_POPCOUNT 0
#endif

[[gnu::always_inline]] inline int Pop64(uint64_t x) {
#if QR_BUILTIN_POPCOUNT
    return __builtin_popcountll(x);
#else
    // Without a population-count instruction the builtin becomes a library call; this stays inline.
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((x * 0x0101010101010101ull) >> 56);
#endif
}

// The first N words of a line; small symbols need only one or two.
template <int N>
struct Bits {
    uint64_t w[N];
};

template <int N>
[[gnu::always_inline]] inline Bits<N> Load(const uint64_t* w) {
    Bits<N> r;
    for (int i = 0; i < N; ++i) r.w[i] = w[i];
    return r;
}
template <int N>
[[gnu::always_inline]] inline Bits<N> operator&(Bits<N> x, Bits<N> y) {
    for (int i = 0; i < N; ++i) x.w[i] &= y.w[i];
    return x;
}
template <int N>
[[gnu::always_inline]] inline Bits<N> operator^(Bits<N> x, Bits<N> y) {
    for (int i = 0; i < N; ++i) x.w[i] ^= y.w[i];
    return x;
}
template <int N>
[[gnu::always_inline]] inline Bits<N> operator~(Bits<N> x) {
    for (int i = 0; i < N; ++i) x.w[i] = ~x.w[i];
    return x;
}
// Bit k of the result is bit k + n of x (0 < n < 64).
template <int N>
[[gnu::always_inline]] inline Bits<N> Shr(Bits<N> x, int n) {
    Bits<N> r;
    for (int i = 0; i < N; ++i) r.w[i] = (x.w[i] >> n) | (i + 1 < N ? x.w[i + 1] << (64 - n) : 0);
    return r;
}
// Bit k of the result is bit k - n of x (0 < n < 64).
template <int N>
[[gnu::always_inline]] inline Bits<N> Shl(Bits<N> x, int n) {
    Bits<N> r;
    for (int i = 0; i < N; ++i) r.w[i] = (x.w[i] << n) | (i > 0 ? x.w[i - 1] >> (64 - n) : 0);
    return r;
}
template <int N>
[[gnu::always_inline]] inline int Pop(Bits<N> x) {
    int c = 0;
    for (int i = 0; i < N; ++i) c += Pop64(x.w[i]);
    return c;
}

constexpr bool MaskBit(int pattern, int row, int col) {
    switch (pattern) {
    case 0: return (row + col) % 2 == 0;
    case 1: return row % 2 == 0;
    case 2: return col % 3 == 0;
    case 3: return (row + col) % 3 == 0;
    case 4: return (row / 2 + col / 3) % 2 == 0;
    case 5: return (row * col) % 2 + (row * col) % 3 == 0;
    case 6: return ((row * col) % 2 + (row * col) % 3) % 2 == 0;
    default: return ((row + col) % 2 + (row * col) % 3) % 2 == 0;
    }
}

// Every mask repeats after 12 rows and 12 columns, so 12 lines per mask and direction hold them all.
struct MaskLines {
    uint64_t row[8][12][3];   // [pattern][row % 12]: bits over the columns
    uint64_t col[8][12][3];   // [pattern][column % 12]: bits over the rows
};

constexpr MaskLines MakeMaskLines() {
    MaskLines m{};
    for (int p = 0; p < 8; ++p)
        for (int r = 0; r < 12; ++r)
            for (int k = 0; k < CQR_Encode::kMaxModules; ++k) {
                const int bit = k + 4;
                if (MaskBit(p, r, k)) m.row[p][r][bit / 64] |= uint64_t{1} << (bit % 64);
                if (MaskBit(p, k, r)) m.col[p][r][bit / 64] |= uint64_t{1} << (bit % 64);
            }
    return m;
}
constexpr MaskLines kMaskLines = MakeMaskLines();

// The same as one byte per module, for applying the chosen mask: [pattern][column % 12][row].
struct MaskBytes {
    uint8_t col[8][12][CQR_Encode::kMaxModules];
};

constexpr MaskBytes MakeMaskBytes() {
    MaskBytes m{};
    for (int p = 0; p < 8; ++p)
        for (int c = 0; c < 12; ++c)
            for (int r = 0; r < CQR_Encode::kMaxModules; ++r) m.col[p][c][r] = MaskBit(p, r, c) ? 1 : 0;
    return m;
}
constexpr MaskBytes kMaskBytes = MakeMaskBytes();

inline void SetLineBit(uint64_t* w, int k, bool on) {
    const int bit = k + 4;
    const uint64_t m = uint64_t{1} << (bit % 64);
    if (on)
        w[bit / 64] |= m;
    else
        w[bit / 64] &= ~m;
}

// Penalty of runs of five or more equal modules: 3 for a run of five, one more per further module.
template <int N>
[[gnu::always_inline]] inline int RunPenalty(Bits<N> line, Bits<N> validPairs) {
    const Bits<N> eq = ~(line ^ Shr(line, 1)) & validPairs;               // module k equals module k + 1
    const Bits<N> run5 = eq & Shr(eq, 1) & Shr(eq, 2) & Shr(eq, 3);       // modules k .. k + 4 equal
    const Bits<N> starts = run5 & ~Shl(run5, 1);
    return Pop(run5) + 2 * Pop(starts);
}

// Occurrences of dark-light-dark-dark-dark-light-dark with four light modules before or after it.
template <int N>
[[gnu::always_inline]] inline int FinderLikeCount(Bits<N> line) {
    const Bits<N> light = ~line;
    const Bits<N> core = line & Shr(light, 1) & Shr(line, 2) & Shr(line, 3) & Shr(line, 4) & Shr(light, 5) &
                         Shr(line, 6);
    const Bits<N> after = Shr(light, 7) & Shr(light, 8) & Shr(light, 9) & Shr(light, 10);
    const Bits<N> before = Shl(light, 1) & Shl(light, 2) & Shl(light, 3) & Shl(light, 4);
    return Pop(core & after) + Pop(core & before);
}

}  // namespace

// -----------------------------------------------------------------------------------------------------
// Module placement
// -----------------------------------------------------------------------------------------------------

void CQR_Encode::SetFunction(int x, int y, bool dark) {
    m_byModuleData[x][y] = static_cast<uint8_t>(kFunction | (dark ? kDark : 0));
}

void CQR_Encode::SetFinderPattern(int x, int y) {
    // 7 x 7 pattern at (x, y) with its one-module light separator where it lies inside the symbol.
    for (int dx = -1; dx <= 7; ++dx)
        for (int dy = -1; dy <= 7; ++dy) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= m_nSymbolSize || py >= m_nSymbolSize) continue;
            const int d = std::max(std::abs(dx - 3), std::abs(dy - 3));
            SetFunction(px, py, d == 3 || d <= 1);
        }
}

void CQR_Encode::SetAlignmentPattern(int x, int y) {
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy) SetFunction(x + dx, y + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
}

void CQR_Encode::SetVersionPattern() {
    if (m_nVersion < 7) return;
    int bits = m_nVersion << 12;
    for (int bit = 17; bit >= 12; --bit)
        if (bits & (1 << bit)) bits ^= 0x1F25 << (bit - 12);
    bits |= m_nVersion << 12;
    for (int i = 0; i < 18; ++i) {
        const bool dark = (bits >> i) & 1;
        const int a = m_nSymbolSize - 11 + i % 3;
        const int b = i / 3;
        SetFunction(a, b, dark);   // above-right block, left of the top-right finder
        SetFunction(b, a, dark);   // below-left block, above the bottom-left finder
    }
}

void CQR_Encode::SetFunctionModule() {
    const int size = m_nSymbolSize;
    for (int x = 0; x < size; ++x) std::memset(m_byModuleData[x], 0, static_cast<size_t>(size));

    for (int i = 8; i < size - 8; ++i) {
        SetFunction(6, i, i % 2 == 0);
        SetFunction(i, 6, i % 2 == 0);
    }
    SetFinderPattern(0, 0);
    SetFinderPattern(size - 7, 0);
    SetFinderPattern(0, size - 7);

    const int n = AlignmentCount(m_nVersion);
    const uint8_t* pos = kAlignment[m_nVersion - 1];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            if ((i == 0 && j == 0) || (i == 0 && j == n - 1) || (i == n - 1 && j == 0)) continue;
            SetAlignmentPattern(pos[i], pos[j]);
        }

    // Format information areas (written later, per mask) and the dark module.
    for (int i = 0; i <= 8; ++i) {
        if (i == 6) continue;
        SetFunction(8, i, false);
        SetFunction(i, 8, false);
    }
    for (int i = 0; i < 8; ++i) {
        SetFunction(size - 1 - i, 8, false);
        SetFunction(8, size - 1 - i, false);
    }
    SetFunction(8, size - 8, true);
    SetVersionPattern();
}

void CQR_Encode::SetCodeWordPattern() {
    const int size = m_nSymbolSize;
    const int totalBits = m_ncAllCodeWord * 8;
    int bit = 0;
    bool upward = true;
    for (int right = size - 1; right >= 1; right -= 2) {
        if (right == 6) right = 5;   // the vertical timing pattern is skipped as a whole column
        for (int step = 0; step < size; ++step) {
            const int y = upward ? size - 1 - step : step;
            for (int dx = 0; dx < 2; ++dx) {
                uint8_t& module = m_byModuleData[right - dx][y];
                if (module & kFunction) continue;
                // Remainder bits after the last codeword stay light.
                if (bit < totalBits) {
                    module = (m_byAllCodeWord[bit >> 3] >> (7 - (bit & 7))) & 1;
                    ++bit;
                }
            }
        }
        upward = !upward;
    }
}

void CQR_Encode::SetMaskingPattern(int pattern) {
    // Flips the data modules under the mask and drops the function flags, in one pass.
    const int size = m_nSymbolSize;
    for (int x = 0; x < size; ++x) {
        const uint8_t* mask = kMaskBytes.col[pattern][x % 12];
        uint8_t* column = m_byModuleData[x];
        for (int y = 0; y < size; ++y) {
            const uint8_t module = column[y];
            column[y] = static_cast<uint8_t>((module & kDark) ^ (mask[y] & (~module >> 1)));
        }
    }
}

void CQR_Encode::SetFormatInfoPattern(int pattern) {
    const int size = m_nSymbolSize;
    const int data = kLevelFormatBits[m_nLevel] << 3 | pattern;
    int bits = data << 10;
    for (int bit = 14; bit >= 10; --bit)
        if (bits & (1 << bit)) bits ^= 0x537 << (bit - 10);
    bits = ((data << 10) | bits) ^ 0x5412;

    auto put = [this](int x, int y, bool dark) {
        SetFunction(x, y, dark);
        SetLineBit(m_rowBits[y].w, x, dark);
        SetLineBit(m_colBits[x].w, y, dark);
    };
    for (int i = 0; i < 15; ++i) {
        const bool dark = (bits >> i) & 1;
        // Around the top-left finder: down column 8, then left along row 8.
        if (i < 6)
            put(8, i, dark);
        else if (i < 8)
            put(8, i + 1, dark);
        else if (i == 8)
            put(7, 8, dark);
        else
            put(14 - i, 8, dark);
        // The copy split between the top-right and bottom-left finders.
        if (i < 8)
            put(size - 1 - i, 8, dark);
        else
            put(8, size - 15 + i, dark);
    }
}

namespace {

// Bit 0 of each of eight bytes, gathered into the bits 0 to 7 of a byte (byte i to bit i).
inline uint64_t GatherLowBits(uint64_t bytes) {
    return ((bytes & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56;
}

inline void OrLineBits(uint64_t* w, int bit, uint64_t bits) {
    w[bit / 64] |= bits << (bit % 64);
    if (bit % 64 > 56) w[bit / 64 + 1] |= bits >> (64 - bit % 64);
}

}  // namespace

void CQR_Encode::BuildLines() {
    const int size = m_nSymbolSize;
    // Columns: eight modules at a time (the modules of a column lie side by side).
    for (int x = 0; x < size; ++x) {
        Line& bits = m_colBits[x];
        Line& data = m_colData[x];
        bits = Line{};
        data = Line{};
        const uint8_t* column = m_byModuleData[x];
        int y = 0;
        for (; y + 8 <= size; y += 8) {
            uint64_t v;
            std::memcpy(&v, column + y, sizeof v);
            OrLineBits(bits.w, y + 4, GatherLowBits(v));
            OrLineBits(data.w, y + 4, GatherLowBits(~v >> 1));
        }
        for (; y < size; ++y) {
            OrLineBits(bits.w, y + 4, column[y] & kDark);
            OrLineBits(data.w, y + 4, (column[y] & kFunction) ? 0 : 1);
        }
    }
    // Rows: word by word of the line, each gathered in a register.
    for (int y = 0; y < size; ++y) {
        for (int word = 0; word < 3; ++word) {
            uint64_t bits = 0;
            uint64_t data = 0;
            const int first = std::max(0, word * 64 - 4);
            const int last = std::min(size, word * 64 + 60);
            for (int x = first; x < last; ++x) {
                const uint64_t module = m_byModuleData[x][y];
                const int shift = x + 4 - word * 64;
                bits |= (module & kDark) << shift;
                data |= ((~module >> 1) & 1) << shift;
            }
            m_rowBits[y].w[word] = bits;
            m_rowData[y].w[word] = data;
        }
    }
}

// Penalty of the whole symbol (function patterns, format and version information included) under a
// mask: runs of five or more equal modules in rows and columns, 2 x 2 blocks of one colour (3 each),
// finder-like patterns with four light modules on one side (40 each; outside the symbol is light) and
// the distance of the dark share from 50 % (10 per full 5 %).
template <int N>
[[gnu::always_inline]] inline int LinePenalty(int size, int pattern, const CQR_Encode::Line* rowBits, const CQR_Encode::Line* rowData,
                const CQR_Encode::Line* colBits, const CQR_Encode::Line* colData) {
    uint64_t validWords[3] = {0, 0, 0};
    for (int k = 0; k < size; ++k) validWords[(k + 4) / 64] |= uint64_t{1} << ((k + 4) % 64);
    const Bits<N> valid = Load<N>(validWords);
    const Bits<N> validPairs = valid & Shr(valid, 1);

    int penalty = 0;
    int finders = 0;
    int dark = 0;
    Bits<N> previous{};
    for (int y = 0, phase = 0; y < size; ++y, phase = phase == 11 ? 0 : phase + 1) {
        const Bits<N> row = Load<N>(rowBits[y].w) ^ (Load<N>(kMaskLines.row[pattern][phase]) & Load<N>(rowData[y].w));
        penalty += RunPenalty(row, validPairs);
        finders += FinderLikeCount(row);
        dark += Pop(row);
        if (y > 0) {
            const Bits<N> same = ~(previous ^ row);
            const Bits<N> blocks = same & Shr(same, 1) & ~(row ^ Shr(row, 1)) & validPairs;
            penalty += 3 * Pop(blocks);
        }
        previous = row;
    }
    for (int x = 0, phase = 0; x < size; ++x, phase = phase == 11 ? 0 : phase + 1) {
        const Bits<N> col = Load<N>(colBits[x].w) ^ (Load<N>(kMaskLines.col[pattern][phase]) & Load<N>(colData[x].w));
        penalty += RunPenalty(col, validPairs);
        finders += FinderLikeCount(col);
    }
    const int total = size * size;
    return penalty + 40 * finders + 10 * (std::abs(20 * dark - 10 * total) / total);
}

QR_PENALTY_CLONES int CQR_Encode::CountPenalty(int pattern) const {
    const int bits = m_nSymbolSize + 8;   // with four modules of quiet zone on either side
    if (bits <= 64) return LinePenalty<1>(m_nSymbolSize, pattern, m_rowBits, m_rowData, m_colBits, m_colData);
    if (bits <= 128) return LinePenalty<2>(m_nSymbolSize, pattern, m_rowBits, m_rowData, m_colBits, m_colData);
    return LinePenalty<3>(m_nSymbolSize, pattern, m_rowBits, m_rowData, m_colBits, m_colData);
}

void CQR_Encode::FormatModule() {
    m_nSymbolSize = 17 + 4 * m_nVersion;
    SetFunctionModule();
    SetCodeWordPattern();

    if (m_nMaskingNo < 0) {
        BuildLines();
        int best = 0;
        int bestPenalty = 0;
        for (int p = 0; p < 8; ++p) {
            SetFormatInfoPattern(p);
            const int penalty = CountPenalty(p);
            if (p == 0 || penalty < bestPenalty) {
                best = p;
                bestPenalty = penalty;
            }
        }
        m_nMaskingNo = best;
    }
    // The format information sits in function modules, which the mask leaves alone.
    SetFormatInfoPattern(m_nMaskingNo);
    SetMaskingPattern(m_nMaskingNo);
}


}  // namespace tessel
