// The QR encoder's data: the source split into segments by mode (numeral,
// alphanumeric, 8-bit, Kanji), the bit stream, the codewords with their Reed-Solomon
// blocks, and the whole encoding (EncodeData); the modules are laid out in
// QR_Modules.cpp.
#include "player/QR_Encode.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "player/QR_Tables.h"

namespace tessel {

using namespace qr_tables;

// -----------------------------------------------------------------------------------------------------
// Character classes
// -----------------------------------------------------------------------------------------------------

bool CQR_Encode::IsNumeralData(unsigned char c) { return c >= '0' && c <= '9'; }

// Digits belong to this class too, so a caller that wants them as numerals must test for those
// first. Lowercase letters do not belong and end up as 8-bit data.
bool CQR_Encode::IsAlphabetData(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == ' ' || c == '$' || c == '%' ||
           c == '*' || c == '+' || c == '-' || c == '.' || c == '/' || c == ':';
}

// Taken as one 16-bit value, the pair must lie in 0x8140 to 0x9FFC or 0xE040 to 0xEBBF, with a
// second byte of at least 0x40. So 0x9FFC passes and 0xEBC0 does not.
bool CQR_Encode::IsKanjiData(unsigned char c1, unsigned char c2) {
    if (c2 < 0x40) return false;
    if (c1 >= 0x81 && c1 <= 0x9F) return !(c1 == 0x9F && c2 > 0xFC);
    if (c1 >= 0xE0 && c1 <= 0xEB) return !(c1 == 0xEB && c2 > 0xBF);
    return false;
}

// The caller must have checked the character with IsAlphabetData, because whatever is not listed
// becomes 44.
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
    // The second range gets a larger offset so that it follows the first without the gap between
    // them. For 0x935F the difference is 0x121F, which gives 18 * 192 + 31 = 3487. The highest
    // pair, 0xEBBF, gives 8191, just within the 13 bits written for it.
    const unsigned v = wc >= 0xE040 ? wc - 0xC140u : wc - 0x8140u;
    return static_cast<uint16_t>((v >> 8) * 0xC0 + (v & 0xFF));
}

// The length is in bytes for each mode, so Kanji halves it. Five digits cost 10 + 7 bits and five
// alphanumeric characters 22 + 6, each plus the header of mode indicator and count field.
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
    // Only the links change: the entry stays in the array and its slot is not reused during the
    // split. Segments store no position in the source, so only direct neighbours may be joined,
    // and the list must keep source order.
    Segment& seg = m_segments[s];
    if (seg.prev >= 0)
        m_segments[seg.prev].next = seg.next;
    else
        m_nFirstSegment = seg.next;
    if (seg.next >= 0) m_segments[seg.next].prev = seg.prev;
    --m_nSegments;
}

// Returns -1 when the list has fewer than i + 1 segments.
int CQR_Encode::SegmentAt(int i) const {
    int s = m_nFirstSegment;
    while (i-- > 0 && s >= 0) s = m_segments[s].next;
    return s;
}

// Cuts the source into runs of one mode, then joins neighbours where that saves bits. The width of
// the count fields depends on the version group, so a split made for one group may not be the best
// for another.
bool CQR_Encode::EncodeSourceData(const char* source, int length, int versionGroup) {
    const auto* src = reinterpret_cast<const unsigned char*>(source);
    m_nSegments = 0;
    m_nFirstSegment = -1;
    int last = -1;
    for (int i = 0; i < length;) {
        uint8_t mode;
        int n = 1;
        // Kanji is tested first because it takes two bytes at once; a lead byte left alone at the
        // end falls through to 8-bit. Numerals come before alphanumerics because that class also
        // accepts digits.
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
            // With count fields of 9 and 10 bits, "A1" costs 19 + 18 = 37 bits apart and 4 + 9 +
            // 11 = 24 joined, so it is joined.
            const int separate = SegmentBits(cur, g) + SegmentBits(nx, g);
            const int joined = GetBitLength(kModeAlphabet, len(cur) + len(nx), g);
            if (joined < separate) {
                const int pv = m_segments[cur].prev;
                const int nn = m_segments[nx].next;
                int front = 0;
                if (isMode(pv, kMode8Bit)) {
                    front = GetBitLength(kMode8Bit, len(pv) + len(cur), g) + SegmentBits(nx, g);
                    // Zero marks this choice as unavailable. Both sides of the comparison must
                    // include the 8-bit neighbour, since its own bits are part of the first sum.
                    if (front > joined + GetBitLength(kMode8Bit, len(pv), g)) front = 0;
                }
                int behind = 0;
                if (isMode(nn, kMode8Bit)) {
                    behind = SegmentBits(cur, g) + GetBitLength(kMode8Bit, len(nx) + len(nn), g);
                    if (behind > joined + GetBitLength(kMode8Bit, len(nn), g)) behind = 0;
                }
                if (front != 0 && (behind == 0 || front < behind)) {
                    // The current segment's bytes move into the 8-bit segment before it, and the
                    // scan goes on from the next segment.
                    grow(pv, len(cur));
                    RemoveSegment(cur);
                    cur = nx;
                } else if (behind != 0) {
                    // The next segment turns into 8-bit data and takes in the one behind it, while
                    // the current segment keeps its mode.
                    m_segments[nx].mode = kMode8Bit;
                    grow(nx, len(nn));
                    RemoveSegment(nn);
                } else {
                    // Alphanumeric neighbours on both sides are taken in as well, because two
                    // adjoining segments of one mode would pay for a second header.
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
                // Each of the three branches removes at least one segment, so repeating the step
                // comes to an end.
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
        // A preceding 8-bit segment already pays for the header, and a following one gives its
        // header back. With count fields of 8 and 10 bits, "a" followed by "12" costs 20 + 21 = 41
        // bits apart and 24 + 12 = 36 joined.
        const int joined = 8 * (len(cur) + len(nx)) + (isMode(pv, kMode8Bit) ? 0 : header8) -
                           (isMode(nn, kMode8Bit) ? header8 : 0);
        if (joined < separate) {
            // Lengths are passed towards the front: the current segment goes into the previous
            // one, the segment after next into the next, and the next into the survivor. The order
            // of the source is kept.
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
            // The scan steps back because the segment before now has an 8-bit neighbour, which may
            // make it cheaper to join as well.
            if (m_segments[cur].prev >= 0) cur = m_segments[cur].prev;
            continue;
        }
        cur = nx;
    }
    return true;
}

// Returns the smallest fitting version in the first group that has one, or 0. The search starts at
// the group of the requested version, so the result can be lower than that version but not from an
// earlier group. The segments left behind are those of the returned version's group, and
// BuildBitStream relies on that.
int CQR_Encode::GetEncodeVersion(int version, const char* source, int length) {
    for (int g = version == 0 ? 0 : VersionGroup(version); g < 3; ++g) {
        if (!EncodeSourceData(source, length, g)) return 0;
        int bits = 0;
        bool countsFit = true;
        for (int s = m_nFirstSegment; s >= 0; s = m_segments[s].next) {
            const Segment& seg = m_segments[s];
            const int count = seg.mode == kModeKanji ? seg.length / 2 : seg.length;
            // A count field of 8 bits holds at most 255, so a run of 256 bytes sends the search to
            // the next group even if the data itself would fit.
            if (count >= (1 << kCountBits[seg.mode][g])) countsFit = false;
            bits += GetBitLength(seg.mode, seg.length, g);
        }
        if (!countsFit) continue;
        // The terminator is not counted, because BuildBitStream shortens it when the space runs
        // out.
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
    // A failed index of -1 fails again here, so callers can chain writes and check the result once
    // at the end.
    if (index < 0 || index + bitCount > m_ncDataCodeWord * 8) return -1;
    while (bitCount > 0) {
        const int room = 8 - (index & 7);
        const int take = bitCount < room ? bitCount : room;
        // Bits go in from the highest down, split at byte borders. Ten bits written at index 4 put
        // their top four in the low half of byte 0 and the other six at the top of byte 1. They
        // are combined with OR, so the buffer must be zero beforehand.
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
        // Segments hold only lengths, so the place in the source is the sum of the lengths before
        // it.
        const unsigned char* p = src + pos;
        switch (seg.mode) {
        case kModeNumeral:
            for (int i = 0; i < n && index >= 0; i += 3) {
                const int digits = n - i < 3 ? n - i : 3;
                unsigned value = 0;
                for (int k = 0; k < digits; ++k) value = value * 10 + (p[i + k] - '0');
                // "12345" becomes 123 in 10 bits and 45 in 7. The width follows the number of
                // digits, not the value, so leading zeros are kept.
                index = SetBitStream(index, static_cast<uint16_t>(value), digits == 3 ? 10 : digits == 2 ? 7 : 4);
            }
            break;
        case kModeAlphabet:
            for (int i = 0; i < n && index >= 0; i += 2) {
                // "AB" gives 10 * 45 + 11 = 461. The largest pair, 44 * 45 + 44 = 2024, still fits
                // in 11 bits.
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
    // Nothing is written for the terminator because the buffer is already zero; only the index
    // moves. From bit 30 it moves to 34, so padding starts at byte 5 if the capacity reaches that
    // far.
    index = index + 4 < capacity ? index + 4 : capacity;
    // The alternation counts pad codewords, not positions, so the first is 0xEC wherever the data
    // ends.
    for (int i = (index + 7) / 8, k = 0; i < m_ncDataCodeWord; ++i, ++k)
        m_byDataCodeWord[i] = (k & 1) ? 0x11 : 0xEC;
    return true;
}

bool CQR_Encode::GetRSCodeWord(const uint8_t* data, int dataCount, uint8_t* ecc, int eccCount) {
    if (eccCount < 1 || eccCount > kMaxEcc || dataCount < 0) return false;
    const uint8_t* gen = kGenerators.log[eccCount];
    std::memset(ecc, 0, static_cast<size_t>(eccCount));
    for (int i = 0; i < dataCount; ++i) {
        // This is polynomial division with ecc as the running remainder. The leading term is read
        // before the shift drops it.
        const uint8_t factor = data[i] ^ ecc[0];
        std::memmove(ecc, ecc + 1, static_cast<size_t>(eccCount - 1));
        ecc[eccCount - 1] = 0;
        // Zero has no logarithm and would change nothing, so it is skipped. Otherwise factors are
        // multiplied by adding logarithms, and the exp table must be long enough for the sum of
        // two of them, as nothing is wrapped here.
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
    // With 62 data codewords in 4 blocks, the short length is 15 and 62 % 4 = 2 blocks are longer,
    // giving 15, 15, 16 and 16. The short blocks come first, so the starts are 0, 15, 30 and 46.
    const int shortBlocks = blocks - m_ncDataCodeWord % blocks;   // the others hold one more codeword

    int k = 0;
    for (int i = 0; i <= shortLength; ++i)
        for (int b = 0; b < blocks; ++b) {
            // The last round takes a codeword from the longer blocks only, as the short ones are
            // used up.
            if (i == shortLength && b < shortBlocks) continue;
            const int start = b * shortLength + (b > shortBlocks ? b - shortBlocks : 0);
            m_byAllCodeWord[k++] = m_byDataCodeWord[start + i];
        }
    for (int b = 0; b < blocks; ++b) {
        const int start = b * shortLength + (b > shortBlocks ? b - shortBlocks : 0);
        const int length = shortLength + (b >= shortBlocks ? 1 : 0);
        GetRSCodeWord(m_byDataCodeWord + start, length, m_byRSWork, ecc);
        // Every block has the same number of error correction codewords, so they interleave at a
        // fixed step with none left out.
        for (int i = 0; i < ecc; ++i) m_byAllCodeWord[m_ncDataCodeWord + i * blocks + b] = m_byRSWork[i];
    }
}


bool CQR_Encode::EncodeData(int level, int version, bool autoExtent, int maskNumber, const char* source,
                            int length) {
    // Clearing the size first means that a call returning false leaves it at 0.
    m_nSymbolSize = 0;
    if (source == nullptr) return false;
    // A length of zero or less means text ending in a zero byte. A positive length is taken as
    // given, so the data may contain zero bytes.
    if (length <= 0) length = static_cast<int>(std::strlen(source));
    if (length == 0 || length > kMaxSourceLength) return false;
    if (level < 0 || level > 3 || version < 0 || version > 40 || maskNumber < -1 || maskNumber > 7) return false;

    // The level has to be stored before GetEncodeVersion, which reads it to find the capacity of
    // each version.
    m_nLevel = level;
    m_bAutoExtent = autoExtent;
    m_nMaskingNo = maskNumber;

    const int needed = GetEncodeVersion(version, source, length);
    if (needed == 0) return false;
    // If version 5 is asked for and 7 is needed, the result is 7 with autoExtent and a failure
    // without it. If only 3 is needed, 5 is kept, and the segments still suit it because both
    // versions are in one group.
    if (version == 0 || (version < needed && autoExtent))
        m_nVersion = needed;
    else if (version >= needed)
        m_nVersion = version;
    else
        return false;

    // Both counts must be set before the next calls: SetBitStream checks its limit against the
    // data count, and BuildCodeWords divides that count into blocks.
    m_ncDataCodeWord = DataCodeWords(m_nVersion, m_nLevel);
    m_ncAllCodeWord = kTotalCodeWords[m_nVersion];
    if (!BuildBitStream(source)) return false;
    BuildCodeWords();
    FormatModule();
    return true;
}


}  // namespace tessel
