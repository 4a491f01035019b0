#include "player/QR_Encode.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace tessel {

namespace {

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

constexpr uint8_t kDark = 0x01;
constexpr uint8_t kFunction = 0x02;

int VersionGroup(int version) { return version <= 9 ? 0 : version <= 26 ? 1 : 2; }
constexpr int kGroupFirst[3] = {1, 10, 27};
constexpr int kGroupLast[3] = {9, 26, 40};

}  // namespace

// -----------------------------------------------------------------------------------------------------
// Character classes
// -----------------------------------------------------------------------------------------------------

bool CQR_Encode::IsNumeralData(unsigned char c) { return c >= '0' && c <= '9'; }

bool CQR_Encode::IsAlphabetData(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == ' ' || c == '$' || c == '%' ||
           c == '*' || c == '+' || c == '-' || c == '.' || c == '/' || c == ':';
}

bool CQR_Encode::IsKanjiData(unsigned char c1, unsigned char c2) {
    if (c2 < 0x40) return false;
    if (c1 >= 0x81 && c1 <= 0x9F) return !(c1 == 0x9F && c2 > 0xFC);
    if (c1 >= 0xE0 && c1 <= 0xEB) return !(c1 == 0xEB && c2 > 0xBF);
    return false;
}

uint8_t CQR_Encode::AlphabetToBinaly(unsigned char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c - 'A' + 10);
    switch (c) {
    case ' ': return 36;
    case '$': return 37;
    case '%': return 38;
    case '*': return 39;
    case '+': return 40;
    case '-': return 41;
    case '.': return 42;
    case '/': return 43;
    default: return 44;   // ':'
    }
}

uint16_t CQR_Encode::KanjiToBinaly(uint16_t wc) {
    const unsigned v = wc >= 0xE040 ? wc - 0xC140u : wc - 0x8140u;
    return static_cast<uint16_t>((v >> 8) * 0xC0 + (v & 0xFF));
}

int CQR_Encode::GetBitLength(uint8_t mode, int length, int versionGroup) {
    const int header = 4 + kCountBits[mode][versionGroup];
    switch (mode) {
    case kModeNumeral: return header + 10 * (length / 3) + (length % 3 == 0 ? 0 : length % 3 == 1 ? 4 : 7);
    case kModeAlphabet: return header + 11 * (length / 2) + 6 * (length % 2);
    case kMode8Bit: return header + 8 * length;
    default: return header + 13 * (length / 2);
    }
}

// -----------------------------------------------------------------------------------------------------
// Segmentation
// -----------------------------------------------------------------------------------------------------

void CQR_Encode::RemoveSegment(int s) {
    Segment& seg = m_segments[s];
    if (seg.prev >= 0)
        m_segments[seg.prev].next = seg.next;
    else
        m_nFirstSegment = seg.next;
    if (seg.next >= 0) m_segments[seg.next].prev = seg.prev;
    --m_nSegments;
}

int CQR_Encode::SegmentAt(int i) const {
    int s = m_nFirstSegment;
    while (i-- > 0 && s >= 0) s = m_segments[s].next;
    return s;
}

bool CQR_Encode::EncodeSourceData(const char* source, int length, int versionGroup) {
    const auto* src = reinterpret_cast<const unsigned char*>(source);
    m_nSegments = 0;
    m_nFirstSegment = -1;
    int last = -1;
    for (int i = 0; i < length;) {
        uint8_t mode;
        int n = 1;
        if (i + 1 < length && IsKanjiData(src[i], src[i + 1])) {
            mode = kModeKanji;
            n = 2;
        } else if (IsNumeralData(src[i])) {
            mode = kModeNumeral;
        } else if (IsAlphabetData(src[i])) {
            mode = kModeAlphabet;
        } else {
            mode = kMode8Bit;
        }
        if (last >= 0 && m_segments[last].mode == mode) {
            m_segments[last].length = static_cast<int16_t>(m_segments[last].length + n);
        } else {
            if (m_nSegments == kMaxSegments) return false;   // more runs than any symbol can hold
            const int s = m_nSegments++;
            m_segments[s] = {mode, static_cast<int16_t>(last), -1, static_cast<int16_t>(n)};
            if (last >= 0)
                m_segments[last].next = static_cast<int16_t>(s);
            else
                m_nFirstSegment = s;
            last = s;
        }
        i += n;
    }

    auto len = [this](int s) { return static_cast<int>(m_segments[s].length); };
    auto grow = [this](int s, int by) { m_segments[s].length = static_cast<int16_t>(m_segments[s].length + by); };
    auto isMode = [this](int s, uint8_t mode) { return s >= 0 && m_segments[s].mode == mode; };
    const int g = versionGroup;

    // First pass: a numeric and an alphanumeric neighbour that are cheaper as one alphanumeric segment
    // are joined, either into an 8-bit neighbour when that is cheaper still, or into one alphanumeric
    // segment.
    for (int cur = m_nFirstSegment; cur >= 0;) {
        const int nx = m_segments[cur].next;
        if (nx < 0) break;
        const uint8_t a = m_segments[cur].mode;
        const uint8_t b = m_segments[nx].mode;
        if ((a == kModeNumeral && b == kModeAlphabet) || (a == kModeAlphabet && b == kModeNumeral)) {
            const int separate = SegmentBits(cur, g) + SegmentBits(nx, g);
            const int joined = GetBitLength(kModeAlphabet, len(cur) + len(nx), g);
            if (joined < separate) {
                const int pv = m_segments[cur].prev;
                const int nn = m_segments[nx].next;
                int front = 0;
                if (isMode(pv, kMode8Bit)) {
                    front = GetBitLength(kMode8Bit, len(pv) + len(cur), g) + SegmentBits(nx, g);
                    if (front > joined + GetBitLength(kMode8Bit, len(pv), g)) front = 0;
                }
                int behind = 0;
                if (isMode(nn, kMode8Bit)) {
                    behind = SegmentBits(cur, g) + GetBitLength(kMode8Bit, len(nx) + len(nn), g);
                    if (behind > joined + GetBitLength(kMode8Bit, len(nn), g)) behind = 0;
                }
                if (front != 0 && (behind == 0 || front < behind)) {
                    grow(pv, len(cur));
                    RemoveSegment(cur);
                    cur = nx;
                } else if (behind != 0) {
                    m_segments[nx].mode = kMode8Bit;
                    grow(nx, len(nn));
                    RemoveSegment(nn);
                } else {
                    if (isMode(nn, kModeAlphabet)) {
                        grow(nx, len(nn));
                        RemoveSegment(nn);
                    }
                    m_segments[cur].mode = kModeAlphabet;
                    grow(cur, len(nx));
                    RemoveSegment(nx);
                    if (isMode(pv, kModeAlphabet)) {
                        grow(pv, len(cur));
                        const int after = m_segments[cur].next;
                        RemoveSegment(cur);
                        cur = after;
                    }
                }
                continue;   // look at the same position again
            }
        }
        cur = nx;
    }

    // Second pass: two neighbours that are cheaper as 8-bit data become one 8-bit segment, together with
    // 8-bit segments on either side.
    const int header8 = 4 + kCountBits[kMode8Bit][g];
    for (int cur = m_nFirstSegment; cur >= 0;) {
        const int nx = m_segments[cur].next;
        if (nx < 0) break;
        const int pv = m_segments[cur].prev;
        const int nn = m_segments[nx].next;
        const int separate = SegmentBits(cur, g) + SegmentBits(nx, g);
        const int joined = 8 * (len(cur) + len(nx)) + (isMode(pv, kMode8Bit) ? 0 : header8) -
                           (isMode(nn, kMode8Bit) ? header8 : 0);
        if (joined < separate) {
            if (isMode(pv, kMode8Bit)) {
                grow(pv, len(cur));
                RemoveSegment(cur);
                cur = pv;
            }
            if (isMode(nn, kMode8Bit)) {
                grow(nx, len(nn));
                RemoveSegment(nn);
            }
            m_segments[cur].mode = kMode8Bit;
            grow(cur, len(nx));
            RemoveSegment(nx);
            if (m_segments[cur].prev >= 0) cur = m_segments[cur].prev;
            continue;
        }
        cur = nx;
    }
    return true;
}

int CQR_Encode::GetEncodeVersion(int version, const char* source, int length) {
    for (int g = version == 0 ? 0 : VersionGroup(version); g < 3; ++g) {
        if (!EncodeSourceData(source, length, g)) return 0;
        int bits = 0;
        bool countsFit = true;
        for (int s = m_nFirstSegment; s >= 0; s = m_segments[s].next) {
            const Segment& seg = m_segments[s];
            const int count = seg.mode == kModeKanji ? seg.length / 2 : seg.length;
            if (count >= (1 << kCountBits[seg.mode][g])) countsFit = false;
            bits += GetBitLength(seg.mode, seg.length, g);
        }
        if (!countsFit) continue;
        const int bytes = (bits + 7) / 8;
        for (int v = kGroupFirst[g]; v <= kGroupLast[g]; ++v)
            if (DataCodeWords(v, m_nLevel) >= bytes) return v;
    }
    return 0;
}

// -----------------------------------------------------------------------------------------------------
// Bit stream and codewords
// -----------------------------------------------------------------------------------------------------

int CQR_Encode::SetBitStream(int index, uint16_t data, int bitCount) {
    if (index < 0 || index + bitCount > m_ncDataCodeWord * 8) return -1;
    while (bitCount > 0) {
        const int room = 8 - (index & 7);
        const int take = bitCount < room ? bitCount : room;
        const unsigned chunk = (static_cast<unsigned>(data) >> (bitCount - take)) & ((1u << take) - 1);
        m_byDataCodeWord[index >> 3] = static_cast<uint8_t>(m_byDataCodeWord[index >> 3] | (chunk << (room - take)));
        index += take;
        bitCount -= take;
    }
    return index;
}

bool CQR_Encode::BuildBitStream(const char* source) {
    const auto* src = reinterpret_cast<const unsigned char*>(source);
    const int g = VersionGroup(m_nVersion);
    std::memset(m_byDataCodeWord, 0, static_cast<size_t>(m_ncDataCodeWord));
    int index = 0;
    int pos = 0;
    for (int s = m_nFirstSegment; s >= 0 && index >= 0; s = m_segments[s].next) {
        const Segment& seg = m_segments[s];
        const int n = seg.length;
        index = SetBitStream(index, kModeIndicator[seg.mode], 4);
        index = SetBitStream(index, static_cast<uint16_t>(seg.mode == kModeKanji ? n / 2 : n),
                             kCountBits[seg.mode][g]);
        const unsigned char* p = src + pos;
        switch (seg.mode) {
        case kModeNumeral:
            for (int i = 0; i < n && index >= 0; i += 3) {
                const int digits = n - i < 3 ? n - i : 3;
                unsigned value = 0;
                for (int k = 0; k < digits; ++k) value = value * 10 + (p[i + k] - '0');
                index = SetBitStream(index, static_cast<uint16_t>(value), digits == 3 ? 10 : digits == 2 ? 7 : 4);
            }
            break;
        case kModeAlphabet:
            for (int i = 0; i < n && index >= 0; i += 2) {
                if (i + 1 < n)
                    index = SetBitStream(index, static_cast<uint16_t>(AlphabetToBinaly(p[i]) * 45 + AlphabetToBinaly(p[i + 1])), 11);
                else
                    index = SetBitStream(index, AlphabetToBinaly(p[i]), 6);
            }
            break;
        case kMode8Bit:
            for (int i = 0; i < n && index >= 0; ++i) index = SetBitStream(index, p[i], 8);
            break;
        default:
            for (int i = 0; i + 1 < n && index >= 0; i += 2)
                index = SetBitStream(index, KanjiToBinaly(static_cast<uint16_t>(p[i] << 8 | p[i + 1])), 13);
            break;
        }
        pos += n;
    }
    if (index < 0) return false;

    // Terminator (up to four zero bits), zero bits to the byte boundary, then the pad codewords.
    const int capacity = m_ncDataCodeWord * 8;
    index = index + 4 < capacity ? index + 4 : capacity;
    for (int i = (index + 7) / 8, k = 0; i < m_ncDataCodeWord; ++i, ++k)
        m_byDataCodeWord[i] = (k & 1) ? 0x11 : 0xEC;
    return true;
}

bool CQR_Encode::GetRSCodeWord(const uint8_t* data, int dataCount, uint8_t* ecc, int eccCount) {
    if (eccCount < 1 || eccCount > kMaxEcc || dataCount < 0) return false;
    const uint8_t* gen = kGenerators.log[eccCount];
    std::memset(ecc, 0, static_cast<size_t>(eccCount));
    for (int i = 0; i < dataCount; ++i) {
        const uint8_t factor = data[i] ^ ecc[0];
        std::memmove(ecc, ecc + 1, static_cast<size_t>(eccCount - 1));
        ecc[eccCount - 1] = 0;
        if (factor != 0) {
            const uint8_t* e = kField.exp + kField.log[factor];
            for (int j = 0; j < eccCount; ++j) ecc[j] ^= e[gen[j]];
        }
    }
    return true;
}

void CQR_Encode::BuildCodeWords() {
    const int v = m_nVersion;
    const int ecc = kEccPerBlock[m_nLevel][v - 1];
    const int blocks = kBlockCount[m_nLevel][v - 1];
    const int shortLength = m_ncDataCodeWord / blocks;
    const int shortBlocks = blocks - m_ncDataCodeWord % blocks;   // the others hold one more codeword

    int k = 0;
    for (int i = 0; i <= shortLength; ++i)
        for (int b = 0; b < blocks; ++b) {
            if (i == shortLength && b < shortBlocks) continue;
            const int start = b * shortLength + (b > shortBlocks ? b - shortBlocks : 0);
            m_byAllCodeWord[k++] = m_byDataCodeWord[start + i];
        }
    for (int b = 0; b < blocks; ++b) {
        const int start = b * shortLength + (b > shortBlocks ? b - shortBlocks : 0);
        const int length = shortLength + (b >= shortBlocks ? 1 : 0);
        GetRSCodeWord(m_byDataCodeWord + start, length, m_byRSWork, ecc);
        for (int i = 0; i < ecc; ++i) m_byAllCodeWord[m_ncDataCodeWord + i * blocks + b] = m_byRSWork[i];
    }
}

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

bool CQR_Encode::EncodeData(int level, int version, bool autoExtent, int maskNumber, const char* source,
                            int length) {
    m_nSymbolSize = 0;
    if (source == nullptr) return false;
    if (length <= 0) length = static_cast<int>(std::strlen(source));
    if (length == 0 || length > kMaxSourceLength) return false;
    if (level < 0 || level > 3 || version < 0 || version > 40 || maskNumber < -1 || maskNumber > 7) return false;

    m_nLevel = level;
    m_bAutoExtent = autoExtent;
    m_nMaskingNo = maskNumber;

    const int needed = GetEncodeVersion(version, source, length);
    if (needed == 0) return false;
    if (version == 0 || (version < needed && autoExtent))
        m_nVersion = needed;
    else if (version >= needed)
        m_nVersion = version;
    else
        return false;

    m_ncDataCodeWord = DataCodeWords(m_nVersion, m_nLevel);
    m_ncAllCodeWord = kTotalCodeWords[m_nVersion];
    if (!BuildBitStream(source)) return false;
    BuildCodeWords();
    FormatModule();
    return true;
}

}  // namespace tessel
