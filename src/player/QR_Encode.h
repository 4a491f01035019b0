#pragma once

#include <cstdint>

namespace tessel {

// Encoder of QR Code symbols (versions 1 to 40, error-correction levels L, M, Q, H).
//
// One object holds one symbol. All work areas are fixed-size members, so an encoding never touches the
// heap; the object is a plain value of roughly 90 KB (keep it off small stacks).
//
//   tessel::CQR_Encode qr;
//   if (qr.EncodeData(0, 0, true, -1, text, 0)) {
//       for (int x = 0; x < qr.m_nSymbolSize; ++x)
//           for (int y = 0; y < qr.m_nSymbolSize; ++y)
//               dark = qr.m_byModuleData[x][y] != 0;   // y = 0 is the top row of the symbol
//   }
class CQR_Encode {
public:
    static constexpr int kMaxModules = 177;          // modules per side of version 40
    static constexpr int kMaxDataCodeWords = 2956;   // version 40-L
    static constexpr int kMaxDataBits = kMaxDataCodeWords * 8;
    static constexpr int kMaxAllCodeWords = 3706;    // version 40, data and error correction
    static constexpr int kMaxCodeBlock = 153;        // the longest block (data and error correction)
    // Every run of one character class costs at least 5.5 bits (two alphanumeric characters share 11
    // bits), so a source with more runs than this cannot fit even version 40-L.
    static constexpr int kMaxSegments = kMaxDataBits * 2 / 11 + 1;
    // No source longer than this fits any symbol (7089 digits at 40-L is the largest capacity).
    static constexpr int kMaxSourceLength = 7089;

    enum Mode : uint8_t { kModeNumeral = 0, kModeAlphabet = 1, kMode8Bit = 2, kModeKanji = 3 };

    CQR_Encode() = default;
    ~CQR_Encode() = default;

    // Encodes `length` bytes of `source` (length <= 0: up to the terminating zero byte).
    // level: 0 = L, 1 = M, 2 = Q, 3 = H. version: 1 to 40, or 0 for the smallest that fits.
    // autoExtent: a larger version than the requested one may be used. maskNumber: 0 to 7, or -1 for the
    // mask with the lowest penalty. Returns false for an empty source, for invalid arguments and for data
    // that does not fit (version 40, or the requested version without autoExtent); the matrix is then
    // not usable.
    bool EncodeData(int level, int version, bool autoExtent, int maskNumber, const char* source,
                    int length = 0);

    // Results (valid after a successful EncodeData).
    int m_nLevel = 0;
    int m_nVersion = 0;
    bool m_bAutoExtent = false;
    int m_nMaskingNo = -1;
    int m_nSymbolSize = 0;
    uint8_t m_byModuleData[kMaxModules][kMaxModules] = {};   // [x][y]; 1 dark, 0 light

    // Reed-Solomon error-correction codewords of one block over GF(256) (field polynomial
    // x^8 + x^4 + x^3 + x^2 + 1, generator roots alpha^0 .. alpha^(eccCount - 1)).
    // eccCount may be 1 to 30 (QR Code blocks use 7 to 30); returns false for any other.
    static bool GetRSCodeWord(const uint8_t* data, int dataCount, uint8_t* ecc, int eccCount);

    // Character classes.
    static bool IsNumeralData(unsigned char c);
    static bool IsAlphabetData(unsigned char c);
    static bool IsKanjiData(unsigned char c1, unsigned char c2);
    static uint8_t AlphabetToBinaly(unsigned char c);
    static uint16_t KanjiToBinaly(uint16_t wc);

    // Bits of one segment (mode indicator, character count and data) in a version group
    // (0: versions 1-9, 1: 10-26, 2: 27-40); `length` counts bytes (two per Kanji character).
    static int GetBitLength(uint8_t mode, int length, int versionGroup);

    // Segmentation found by the last encoding: number of segments, and mode and byte length of each.
    int SegmentCount() const { return m_nSegments; }
    uint8_t SegmentMode(int i) const { return m_segments[SegmentAt(i)].mode; }
    int SegmentLength(int i) const { return m_segments[SegmentAt(i)].length; }

    // One row or column of the symbol as bits, module k at bit k + 4 (work area of the mask choice).
    struct Line {
        uint64_t w[3];
    };

private:
    struct Segment {
        uint8_t mode;
        int16_t prev;     // linked list over the fixed array; -1 ends it
        int16_t next;
        int16_t length;   // bytes
    };

    int GetEncodeVersion(int version, const char* source, int length);
    bool EncodeSourceData(const char* source, int length, int versionGroup);
    int SetBitStream(int index, uint16_t data, int bitCount);
    bool BuildBitStream(const char* source);
    void BuildCodeWords();
    void FormatModule();
    void SetFunctionModule();
    void SetFinderPattern(int x, int y);
    void SetAlignmentPattern(int x, int y);
    void SetVersionPattern();
    void SetCodeWordPattern();
    void SetMaskingPattern(int pattern);
    void SetFormatInfoPattern(int pattern);
    int CountPenalty(int pattern) const;

    void RemoveSegment(int s);
    int SegmentAt(int i) const;
    int SegmentBits(int s, int versionGroup) const { return GetBitLength(m_segments[s].mode, m_segments[s].length, versionGroup); }
    void SetFunction(int x, int y, bool dark);
    void BuildLines();

    int m_nSegments = 0;
    int m_nFirstSegment = -1;
    int m_ncDataCodeWord = 0;
    int m_ncAllCodeWord = 0;
    Segment m_segments[kMaxSegments] = {};
    uint8_t m_byDataCodeWord[kMaxDataCodeWords] = {};
    uint8_t m_byAllCodeWord[kMaxAllCodeWords] = {};
    uint8_t m_byRSWork[kMaxCodeBlock] = {};
    // The symbol before masking as bit lines, for the penalty of each mask: rows and columns of module
    // values, and which of their modules carry data (and so are masked).
    Line m_rowBits[kMaxModules] = {};
    Line m_rowData[kMaxModules] = {};
    Line m_colBits[kMaxModules] = {};
    Line m_colData[kMaxModules] = {};
};

}  // namespace tessel
