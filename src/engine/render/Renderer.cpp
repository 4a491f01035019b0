/*
 * Draws node trees into a Canvas in software, or passes the calls on to a sink when one is set. A
 * walk over the tree composes the transforms and hands this renderer to each visible node. With
 * several threads the walk only records the drawing calls, and workers then replay the whole list,
 * each limited to its stripe of rows. Shapes are cut into pixel spans, which are blended into the
 * target or, while a stencil is drawn, marked in a mask. Masks form a stack, so begin, end and pop
 * must pair up.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <atomic>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PEBBLIX_RENDER_AVX2 1
#endif

#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/Texture2D.h"
#include "engine/render/SystemFont.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

// x * y / 255, rounded, for 8-bit values.
inline uint32_t mul255(uint32_t x, uint32_t y) {
    // Adding 128 rounds to nearest, and adding t >> 8 before the last shift stands in for a
    // division by 255. For 128 * 128, t is 16512 and (16512 + 64) >> 8 gives 64. Full scale is
    // kept: 255 * 255 gives (65153 + 254) >> 8 = 255.
    const uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

inline uint8_t premul(uint8_t c, uint8_t a) { return uint8_t(mul255(c, a)); }

using BlendKind = Renderer::BlendKind;

// Textures and colours are premultiplied before blending, so a source factor
// of "source alpha" on straight colours and "one" on premultiplied colours
// come to the same thing.
BlendKind classify(const BlendFunc& blend) { return Renderer::blendKind(blend); }

// d * k / 255 for all four channels of a packed pixel at once (two channels
// per 32-bit lane).
inline uint32_t scalePixel(uint32_t d, uint32_t k) {
    // Red and blue sit 16 bits apart, so one multiply scales both. The largest lane value, 255 *
    // 255 + 128 = 65153, still fits 16 bits, so nothing carries from one channel into the other.
    uint32_t rb = (d & 0x00FF00FFu) * k + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((d >> 8) & 0x00FF00FFu) * k + 0x00800080u;
    // These products already stand where green and alpha belong in the packed pixel, so masking
    // the high byte of each lane replaces the shift down that red and blue need.
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

// Source over destination, both premultiplied.
inline uint32_t over(uint32_t s, uint32_t d) { return s + scalePixel(d, 255u - (s >> 24)); }

#ifdef __SSE2__
// Four pixels of `over` at once; the same rounding as scalePixel, so the
// result is bit for bit what the one-pixel form gives.
inline __m128i over4(__m128i s, __m128i d) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i all = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(128);
    // Widening bytes to 16 bits makes room for the products. The first two pixels go to slo and
    // the last two to shi, and the pack at the end puts them back in that order.
    const __m128i slo = _mm_unpacklo_epi8(s, zero);
    const __m128i shi = _mm_unpackhi_epi8(s, zero);
    // Shuffle control 0xFF copies the fourth word of each half, the pixel's alpha, over all four
    // of its channels, so each channel is scaled by 255 minus its own pixel's alpha.
    const __m128i klo = _mm_sub_epi16(all, _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xFF), 0xFF));
    const __m128i khi = _mm_sub_epi16(all, _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xFF), 0xFF));
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), klo), half);
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), khi), half);
    lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
    // A plain byte add, which would wrap on overflow. Premultiplied sources can't reach that: a
    // channel is at most the alpha, and the scaled destination is at most 255 minus the alpha.
    return _mm_add_epi8(s, _mm_packus_epi16(lo, hi));
}
#endif

// One premultiplied source pixel over the destination pixel.
inline void overPixel(uint8_t* dst, const uint8_t* src) {
    uint32_t s;
    std::memcpy(&s, src, 4);
    const uint32_t sa = s >> 24;
    // Skipped whatever the colour bytes hold. The wider versions blank such pixels before blending
    // so that they give the same result.
    if (sa == 0) return;
    if (sa != 255) {
        uint32_t d;
        std::memcpy(&d, dst, 4);
        s = over(s, d);
    }
    std::memcpy(dst, &s, 4);
}

#ifdef PEBBLIX_RENDER_AVX2
// Eight premultiplied source pixels over eight destination pixels, where the
// processor has AVX2: the steps of over4 in each 128-bit half, so the result
// is bit for bit the same. Opaque sources are stored as they are and fully
// transparent ones leave the destination alone.
__attribute__((target("avx2"))) inline void over8Avx2(uint8_t* dst, __m256i s) {
    const __m256i alphaBits = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha = _mm256_and_si256(s, alphaBits);
    // The masked colour bytes are zero on both sides and compare equal, so all 32 result bits are
    // set only if all eight alphas are 255.
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(alpha, alphaBits)) == -1) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), s);
        return;
    }
    const __m256i clear = _mm256_cmpeq_epi32(alpha, zero);
    if (_mm256_movemask_epi8(clear) == -1) return;
    const __m256i all = _mm256_set1_epi16(255);
    const __m256i half = _mm256_set1_epi16(128);
    // In a mixed group the pixels without alpha are zeroed, colour bytes included. They then add
    // nothing, and their destination is scaled by 255 / 255 and comes out unchanged.
    const __m256i src8 = _mm256_andnot_si256(clear, s);
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
    // Unpacking and packing both work inside each 128-bit half, so the pack further down restores
    // the pixel order without a permute.
    const __m256i slo = _mm256_unpacklo_epi8(src8, zero);
    const __m256i shi = _mm256_unpackhi_epi8(src8, zero);
    const __m256i klo = _mm256_sub_epi16(all, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(slo, 0xFF), 0xFF));
    const __m256i khi = _mm256_sub_epi16(all, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(shi, 0xFF), 0xFF));
    __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), klo), half);
    __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), khi), half);
    lo = _mm256_srli_epi16(_mm256_add_epi16(lo, _mm256_srli_epi16(lo, 8)), 8);
    hi = _mm256_srli_epi16(_mm256_add_epi16(hi, _mm256_srli_epi16(hi, 8)), 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_add_epi8(src8, _mm256_packus_epi16(lo, hi)));
}

// Premultiplied source pixels over the destination row, eight at a time;
// returns how many were done (the rest are fewer than eight).
__attribute__((target("avx2"))) int overRowAvx2(uint8_t* dst, const uint8_t* src, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8)
        over8Avx2(dst + i * 4, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4)));
    return i;
}

// Where a textured span reads its texels from: premultiplied texels with
// `stride` texels a row, of which only columns u0..u1 and rows v0..v1 are read.
struct TexelWindow {
    const uint8_t* texels;
    int stride;
    // Both ends are included. A sample position outside them is clamped, which repeats the edge
    // texel.
    int u0, u1, v0, v1;
};

// (a * (256 - f) + b * f) >> 8 for each 16-bit channel: the two-channels-a-lane
// interpolation of the one-pixel bilinear sample, channel by channel (no sum
// exceeds 16 bits, so the results agree bit for bit).
__attribute__((target("avx2"))) inline __m256i lerp16(__m256i a, __m256i b, __m256i f) {
    // The two weights add up to 256, so byte inputs reach at most 255 * 256 = 65280. With a = 100,
    // b = 200 and f = 64 the result is (19200 + 12800) >> 8 = 125.
    const __m256i g = _mm256_sub_epi16(_mm256_set1_epi16(256), f);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, g), _mm256_mullo_epi16(b, f)), 8);
}

__attribute__((target("avx2"))) inline __m256i clamp32(__m256i x, __m256i lo, __m256i hi) {
    return _mm256_min_epi32(_mm256_max_epi32(x, lo), hi);
}

// A 32-bit weight per pixel, repeated for the four 16-bit channels of the
// pixels that unpacklo_epi8 (*lo) and unpackhi_epi8 (*hi) spread out.
__attribute__((target("avx2"))) inline void weights(__m256i f, __m256i* lo, __m256i* hi) {
    // A weight is at most 255, so a copy shifted into the upper half makes two equal 16-bit
    // weights. Unpacking the pair with itself then gives each pixel its four.
    const __m256i pair = _mm256_or_si256(f, _mm256_slli_epi32(f, 16));
    *lo = _mm256_unpacklo_epi32(pair, pair);
    *hi = _mm256_unpackhi_epi32(pair, pair);
}

// Bilinear samples of the span's pixels (texel coordinates in 16.16 fixed
// point from (u, v), stepping by (du, dv) a pixel) blended over the
// destination row eight at a time, with the arithmetic of the one-pixel
// sample and of `over`; returns how many pixels were done (a multiple of
// eight). Texel indices must fit in 31 bits.
__attribute__((target("avx2"))) int bilinearOverRowAvx2(uint8_t* dst, int n, int32_t u, int32_t v, int32_t du,
                                                        int32_t dv, const TexelWindow& w) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Lane k starts k steps along the row, so one vector holds the coordinates of eight
    // neighbouring pixels and each turn of the loop moves on by eight steps.
    __m256i us = _mm256_add_epi32(_mm256_set1_epi32(u), _mm256_mullo_epi32(lane, _mm256_set1_epi32(du)));
    __m256i vs = _mm256_add_epi32(_mm256_set1_epi32(v), _mm256_mullo_epi32(lane, _mm256_set1_epi32(dv)));
    // Multiplied as unsigned, since eight large steps may not fit a signed int, whose overflow is
    // undefined. The vector adds wrap in the same way.
    const __m256i stepU = _mm256_set1_epi32(int32_t(uint32_t(du) * 8u));
    const __m256i stepV = _mm256_set1_epi32(int32_t(uint32_t(dv) * 8u));
    const __m256i u0 = _mm256_set1_epi32(w.u0), u1 = _mm256_set1_epi32(w.u1);
    const __m256i v0 = _mm256_set1_epi32(w.v0), v1 = _mm256_set1_epi32(w.v1);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i stride = _mm256_set1_epi32(w.stride);
    const __m256i byte = _mm256_set1_epi32(255);
    const __m256i zero = _mm256_setzero_si256();
    const int* base = reinterpret_cast<const int*>(w.texels);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        // The arithmetic shift rounds down for negative values too: a position just left of texel
        // 0 gives index -1, which the clamp below moves into the window.
        const __m256i iu = _mm256_srai_epi32(us, 16);
        const __m256i iv = _mm256_srai_epi32(vs, 16);
        // Keeps the upper eight of the sixteen fraction bits as the weight: 0x18000, which is 1.5,
        // gives index 1 and weight 128.
        const __m256i fu = _mm256_and_si256(_mm256_srai_epi32(us, 8), byte);
        const __m256i fv = _mm256_and_si256(_mm256_srai_epi32(vs, 8), byte);
        const __m256i ua = clamp32(iu, u0, u1), ub = clamp32(_mm256_add_epi32(iu, one), u0, u1);
        const __m256i rowA = _mm256_mullo_epi32(clamp32(iv, v0, v1), stride);
        const __m256i rowB = _mm256_mullo_epi32(clamp32(_mm256_add_epi32(iv, one), v0, v1), stride);
        // The indices count whole texels and the scale of 4 turns them into bytes. The clamps
        // above keep all four reads inside the window, however far the span overshoots.
        const __m256i p00 = _mm256_i32gather_epi32(base, _mm256_add_epi32(rowA, ua), 4);
        const __m256i p10 = _mm256_i32gather_epi32(base, _mm256_add_epi32(rowA, ub), 4);
        const __m256i p01 = _mm256_i32gather_epi32(base, _mm256_add_epi32(rowB, ua), 4);
        const __m256i p11 = _mm256_i32gather_epi32(base, _mm256_add_epi32(rowB, ub), 4);
        // Stepped before the transparency test, because its continue would otherwise leave the
        // coordinates one group behind the pixels.
        us = _mm256_add_epi32(us, stepU);
        vs = _mm256_add_epi32(vs, stepV);
        const __m256i any = _mm256_or_si256(_mm256_or_si256(p00, p10), _mm256_or_si256(p01, p11));
        if (_mm256_testz_si256(any, any)) continue;  // nothing but transparent texels
        __m256i fuLo, fuHi, fvLo, fvHi;
        weights(fu, &fuLo, &fuHi);
        weights(fv, &fvLo, &fvHi);
        const __m256i lo = lerp16(lerp16(_mm256_unpacklo_epi8(p00, zero), _mm256_unpacklo_epi8(p10, zero), fuLo),
                                  lerp16(_mm256_unpacklo_epi8(p01, zero), _mm256_unpacklo_epi8(p11, zero), fuLo), fvLo);
        const __m256i hi = lerp16(lerp16(_mm256_unpackhi_epi8(p00, zero), _mm256_unpackhi_epi8(p10, zero), fuHi),
                                  lerp16(_mm256_unpackhi_epi8(p01, zero), _mm256_unpackhi_epi8(p11, zero), fuHi), fvHi);
        over8Avx2(dst + i * 4, _mm256_packus_epi16(lo, hi));
    }
    return i;
}

// Worked out once during static initialisation, so a span tests a plain bool instead of asking the
// processor again.
const bool kHasAvx2 = [] {
    __builtin_cpu_init();  // may run before the library's own start-up code
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// Premultiplied source pixels over the destination row: opaque texels are
// copied, transparent ones leave the target alone, the rest are blended.
inline void overRow(uint8_t* dst, const uint8_t* src, int n) {
    // The counter is handed from the widest loop down to the narrowest. With AVX2 and 15 pixels,
    // the first does 8, the SSE2 loop 4 and the last loop 3.
    int i = 0;
#ifdef PEBBLIX_RENDER_AVX2
    if (kHasAvx2) i = overRowAvx2(dst, src, n);
#endif
#ifdef __SSE2__
    const __m128i alphaBits = _mm_set1_epi32(int(0xFF000000u));
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4));
        const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(s, alphaBits), alphaBits));
        if (opaque == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), s);
            continue;
        }
        // Pixels without alpha leave the target as it is.
        const __m128i clear = _mm_cmpeq_epi32(_mm_and_si128(s, alphaBits), _mm_setzero_si128());
        if (_mm_movemask_epi8(clear) == 0xFFFF) continue;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i * 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), over4(_mm_andnot_si128(clear, s), d));
    }
#endif
    for (; i < n; ++i) {
        overPixel(dst + i * 4, src + i * 4);
    }
}

// One see-through premultiplied colour over a destination row.
inline void overRowColour(uint8_t* dst, uint32_t packed, int n) {
    int i = 0;
#ifdef __SSE2__
    const __m128i s = _mm_set1_epi32(int(packed));
    for (; i + 4 <= n; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i * 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), over4(s, d));
    }
#endif
    // One factor serves the whole row, as the source alpha doesn't change. The colour must be
    // premultiplied, or the packed add could carry from one channel into the next.
    const uint32_t k = 255u - (packed >> 24);
    for (; i < n; ++i) {
        uint32_t d;
        std::memcpy(&d, dst + i * 4, 4);
        d = packed + scalePixel(d, k);
        std::memcpy(dst + i * 4, &d, 4);
    }
}

// The kind and the use of a mask are template arguments, so the pixel loop has nothing left to
// choose but the mask test. Normal goes to the shared over helpers, and the other kinds work on
// premultiplied bytes, alpha included. A zero in the mask leaves that pixel of the target
// untouched.
template <BlendKind K, bool Masked>
void blendRow(uint8_t* dst, const uint8_t* src, int n, const uint8_t* mask) {
    if constexpr (K == BlendKind::Normal) {
        if constexpr (!Masked) {
            overRow(dst, src, n);
            return;
        }
        for (int i = 0; i < n; ++i) {
            if constexpr (Masked) {
                if (!mask[i]) continue;
            }
            overPixel(dst + i * 4, src + i * 4);
        }
        return;
    }
    for (int i = 0; i < n; ++i, dst += 4, src += 4) {
        if constexpr (Masked) {
            if (!mask[i]) continue;
        }
        const uint32_t sa = src[3];
        if constexpr (K == BlendKind::Additive) {
            // Colour without alpha still brightens the target here, so a pixel may be skipped only
            // when all four bytes are zero.
            if (sa == 0 && (src[0] | src[1] | src[2]) == 0) continue;
            for (int c = 0; c < 4; ++c) dst[c] = uint8_t(std::min<uint32_t>(255, uint32_t(dst[c]) + src[c]));
        } else if constexpr (K == BlendKind::Multiply) {
            const uint32_t k = 255 - sa;
            // The target times the source, plus the target times what the source leaves uncovered,
            // so transparent parts change nothing. For src 128, alpha 255 and dst 200 this is 100
            // + 0 = 100.
            for (int c = 0; c < 4; ++c) dst[c] = uint8_t(std::min<uint32_t>(255, mul255(src[c], dst[c]) + mul255(dst[c], k)));
        } else if constexpr (K == BlendKind::Screen) {
            // Needs no upper limit: the second part is at most 255 - src. For 128 on 128 it gives
            // 128 + 64 = 192.
            for (int c = 0; c < 4; ++c) dst[c] = uint8_t(src[c] + mul255(dst[c], 255 - src[c]));
        } else if constexpr (K == BlendKind::Replace) {
            std::memcpy(dst, src, 4);
        } else if constexpr (K == BlendKind::Erase) {
            // Only the source alpha counts. The target loses that share of all its channels, so an
            // alpha of 255 leaves four zeros.
            const uint32_t k = 255 - sa;
            for (int c = 0; c < 4; ++c) dst[c] = uint8_t(mul255(dst[c], k));
        }
    }
}

template <BlendKind K>
void blendRowMasked(uint8_t* dst, const uint8_t* src, int n, const uint8_t* mask) {
    if (mask)
        blendRow<K, true>(dst, src, n, mask);
    else
        blendRow<K, false>(dst, src, n, nullptr);
}

// Turns the run-time kind into the matching compiled loop once a span instead of once a pixel. A
// null mask means that the whole span is drawn; otherwise mask[0] belongs to the first pixel of
// the span, not to the start of the row.
void blendSpan(BlendKind kind, uint8_t* dst, const uint8_t* src, int n, const uint8_t* mask) {
    switch (kind) {
        case BlendKind::Normal: blendRowMasked<BlendKind::Normal>(dst, src, n, mask); break;
        case BlendKind::Additive: blendRowMasked<BlendKind::Additive>(dst, src, n, mask); break;
        case BlendKind::Multiply: blendRowMasked<BlendKind::Multiply>(dst, src, n, mask); break;
        case BlendKind::Screen: blendRowMasked<BlendKind::Screen>(dst, src, n, mask); break;
        case BlendKind::Replace: blendRowMasked<BlendKind::Replace>(dst, src, n, mask); break;
        case BlendKind::Erase: blendRowMasked<BlendKind::Erase>(dst, src, n, mask); break;
    }
}

struct PremultipliedColor {
    uint8_t r, g, b, a;
    explicit PremultipliedColor(const Color4B& c)
        : r(premul(c.r, c.a)), g(premul(c.g, c.a)), b(premul(c.b, c.a)), a(c.a) {}
    // True just for opaque white, the one tint that leaves texels as they are, which lets
    // drawTexture() leave out the tinting.
    bool isWhite() const { return r == 255 && g == 255 && b == 255 && a == 255; }
};

// The affine map from node space to texel space for a texture quad.
AffineTransform nodeToTexel(const Renderer::TextureQuad& q) {
    const Rect& Q = q.quad;
    const Rect& S = q.shown;
    const Rect& F = q.frame;
    // Texels per node unit, so the quad must have a width and height other than zero. The y scale
    // is negative because node y grows upwards and texel rows grow downwards; a flip reverses the
    // sign. A quad 50 units wide showing 100 texels gives sx = 2, or -2 when flipped.
    const float sx = (q.flipX ? -S.size.width : S.size.width) / Q.size.width;
    const float sy = (q.flipY ? S.size.height : -S.size.height) / Q.size.height;
    // Places the quad's left edge on the first shown texel column, or on the far edge when
    // flipped. With Q.origin.x = 10, sx = 2 and S.origin.x = 0, px0 is -20, so node x 10 lands on
    // texel 0.
    const float px0 = S.origin.x + (q.flipX ? S.size.width : 0.f) - sx * Q.origin.x;
    const float py0 = S.origin.y + (q.flipY ? 0.f : S.size.height) - sy * Q.origin.y;
    if (!q.rotated) return AffineTransform{sx, 0.f, 0.f, sy, px0 + F.origin.x, py0 + F.origin.y};
    // A rotated frame lies turned by a quarter in the texture: the picture's x runs down the rows,
    // and its y runs backwards along the columns. F.size keeps the unturned size, so the frame
    // takes up F.size.height columns.
    return AffineTransform{0.f, sx, -sy, 0.f, F.origin.x + F.size.height - py0, F.origin.y + px0};
}

bool near(float v, float target) { return std::fabs(v - target) < 1e-3f; }

}  // namespace

// ---- set-up -------------------------------------------------------------------

Renderer::Renderer(Canvas& target) : _target(target) {
    // World y grows upwards and canvas rows grow downwards, so y is mirrored: in a target 100 rows
    // high, world y 30 becomes 70.
    _worldToTarget = AffineTransform{1.f, 0.f, 0.f, -1.f, 0.f, float(target.height())};
}

Renderer::~Renderer() = default;

AffineTransform Renderer::quadToTexel(const TextureQuad& quad) { return nodeToTexel(quad); }

// Reduces a pair of factors to one of the kinds the software blender knows. A DstColor source
// counts as Multiply whatever the destination factor is, and a pair that matches no test ends up
// as Normal.
Renderer::BlendKind Renderer::blendKind(const BlendFunc& blend) {
    using F = BlendFunc::Factor;
    const bool premultipliedSource = blend.src == F::One || blend.src == F::SrcAlpha;
    if (premultipliedSource && blend.dst == F::One) return BlendKind::Additive;
    if (premultipliedSource && blend.dst == F::Zero) return BlendKind::Replace;
    if (blend.src == F::One && blend.dst == F::OneMinusSrcColor) return BlendKind::Screen;
    if (blend.src == F::DstColor) return BlendKind::Multiply;
    if (blend.src == F::Zero && blend.dst == F::OneMinusSrcAlpha) return BlendKind::Erase;
    return BlendKind::Normal;
}

int Renderer::targetWidth() const { return _sink ? _sink->width() : _target.width(); }

int Renderer::targetHeight() const { return _sink ? _sink->height() : _target.height(); }

AffineTransform Renderer::fitWorld(const Rect& world, int targetWidth, int targetHeight) {
    // Without an area there is no scale to work out, and the division below would be by zero, so a
    // default transform is returned.
    if (world.size.width <= 0.f || world.size.height <= 0.f) return AffineTransform{};
    // The smaller ratio lets the whole world fit, and the space left over is shared equally by
    // both sides. A 100 x 100 world in a 400 x 200 target gets s = 2, ox = 100 and oy = 0.
    const float s = std::min(float(targetWidth) / world.size.width, float(targetHeight) / world.size.height);
    const float ox = (float(targetWidth) - world.size.width * s) * 0.5f;
    const float oy = (float(targetHeight) - world.size.height * s) * 0.5f;
    return AffineTransform{s, 0.f, 0.f, -s, ox - world.origin.x * s, float(targetHeight) - oy + world.origin.y * s};
}

SystemFont& Renderer::systemFont() {
    if (!_systemFont) _systemFont = std::make_unique<SystemFont>();
    return *_systemFont;
}

// Returns the texture's premultiplied copy, made on the first request and then found by pointer. A
// texture without usable pixels is entered as well, but with no width, so that later calls return
// null without looking at it again.
const Renderer::PreparedTexture* Renderer::prepare(Texture2D* texture) {
    if (!texture) return nullptr;
    if (_owner) {
        // Band workers only read what the collecting pass prepared.
        auto found = _owner->_textures.find(texture);
        // A worker must not add an entry, because other threads are reading the same map at that
        // moment. A texture that was not prepared is simply not drawn.
        return found != _owner->_textures.end() && found->second.width > 0 ? &found->second : nullptr;
    }
    auto it = _textures.find(texture);
    if (it == _textures.end()) {
        PreparedTexture prepared;
        prepared.texture = texture;
        const std::vector<uint8_t>& pixels = texture->getPixels();
        const int w = texture->getPixelsWide();
        const int h = texture->getPixelsHigh();
        // The loop below trusts these sizes, so a buffer shorter than four bytes a texel has to be
        // turned away here. The products are taken in size_t, as an int could overflow.
        if (w > 0 && h > 0 && pixels.size() >= std::size_t(w) * std::size_t(h) * 4) {
            prepared.width = w;
            prepared.height = h;
            prepared.premultiplied.resize(std::size_t(w) * std::size_t(h) * 4);
            for (std::size_t i = 0; i < prepared.premultiplied.size(); i += 4) {
                const uint8_t a = pixels[i + 3];
                prepared.premultiplied[i] = premul(pixels[i], a);
                prepared.premultiplied[i + 1] = premul(pixels[i + 1], a);
                prepared.premultiplied[i + 2] = premul(pixels[i + 2], a);
                prepared.premultiplied[i + 3] = a;
                // A single texel below 255 is enough. The flag lets drawTexture() copy whole rows
                // and lets coversOpaquely() drop a clear, so it must not be true by mistake.
                if (a != 255) prepared.opaque = false;
            }
        }
        it = _textures.emplace(texture, std::move(prepared)).first;
    }
    return it->second.width > 0 ? &it->second : nullptr;
}

// ---- the tree -----------------------------------------------------------------

int Renderer::threadsFor() const {
    // A thread count that was set by hand wins over the size test below, but is capped at one
    // thread a row.
    if (_threads > 0) return std::min(_threads, std::max(1, _target.height()));
    // Left to itself, a picture with fewer than 256 rows or 65536 pixels stays on one thread.
    // Larger ones use what the processor reports, held between 1 and 4; the lower limit also
    // covers a report of 0, which means unknown.
    if (_target.height() < 256 || std::size_t(_target.width()) * std::size_t(_target.height()) < 256 * 256) return 1;
    const unsigned hardware = std::thread::hardware_concurrency();
    return int(std::clamp(hardware, 1u, 4u));
}

void Renderer::fillRows(int y0, int y1, uint32_t packed) {
    const int w = _target.width();
    // The limits may come from a band and reach past the canvas, so they are cut to it first. Only
    // the first row is then built pixel by pixel, and the others are copied from it.
    y0 = std::max(0, y0);
    y1 = std::min(_target.height(), y1);
    if (y0 >= y1) return;
    uint8_t* first = _target.row(y0);
    for (int x = 0; x < w; ++x) std::memcpy(first + std::size_t(x) * 4, &packed, 4);
    for (int y = y0 + 1; y < y1; ++y) std::memcpy(_target.row(y), first, std::size_t(w) * 4);
}

namespace {

// Red goes to the low byte and alpha to the top one. Copied out with memcpy on a little-endian
// processor, that gives the byte order R, G, B, A, and a shift by 24 reads the alpha.
uint32_t packedOf(const Color4B& color) {
    const PremultipliedColor c(color);
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

}  // namespace

void Renderer::clear(const Color4B& color) {
    if (_sink) {
        _sink->clear(color);
        return;
    }
    const uint32_t packed = packedOf(color);
    const int h = _target.height();
    // A band worker already runs on a thread of its own and must not start more.
    const int threads = _owner ? 1 : threadsFor();
    if (threads <= 1) {
        fillRows(0, h, packed);
        return;
    }
    std::vector<std::thread> helpers;
    for (int band = 1; band < threads; ++band)
        helpers.emplace_back([this, h, band, threads, packed] {
            // Multiplying before dividing makes each band end exactly where the next begins: 1000
            // rows on 3 threads split at 333 and 666. No row is written twice, so no lock is
            // needed; 64 bits keep the product from overflowing.
            fillRows(int(std::int64_t(h) * band / threads), int(std::int64_t(h) * (band + 1) / threads), packed);
        });
    fillRows(0, int(std::int64_t(h) / threads), packed);
    for (std::thread& t : helpers) t.join();
}

// Carries out the clear that renderTree() held back, unless the draw about to happen hides the
// whole band. The flag drops at the first call, so only the first draw of a band can save the
// clear. A drawing call has to come through here before it writes, or the late clear would wipe
// its pixels.
void Renderer::settleClear(bool coveredOpaquely) {
    if (!_clearPending) return;
    _clearPending = false;
    if (!coveredOpaquely) fillRows(_bandY0, _bandY1, _clearPacked);
}

// Tells whether drawing this quad replaces each pixel of the band, so that a clear beneath it
// would never be seen. Doubtful cases answer false: a needless clear only costs time, while a
// missing one would leave old pixels showing.
bool Renderer::coversOpaquely(const TextureQuad& q, const AffineTransform& t) {
    if (_stencilOut || !_maskStack.empty() || (q.clip && q.clipCount > 0) || q.alphaOnly) return false;
    if (q.color != Color4B::WHITE) return false;
    const BlendKind kind = classify(q.blend);
    if (kind != BlendKind::Normal && kind != BlendKind::Replace) return false;
    const PreparedTexture* tex = prepare(q.texture);
    if (!tex || !tex->opaque) return false;
    // Something of the texture is shown (every texel of it is opaque).
    const Rect& S = q.shown;
    if (S.size.width < 1.f || S.size.height < 1.f || q.frame.size.width < 1.f || q.frame.size.height < 1.f) return false;
    if (q.frame.origin.x < 0.f || q.frame.origin.y < 0.f || q.frame.getMaxX() > float(tex->width) + 1e-3f ||
        q.frame.getMaxY() > float(tex->height) + 1e-3f)
        return false;
    // An upright rectangle over the whole band.
    if (t.b != 0.f || t.c != 0.f) return false;
    // Without rotation or skew two opposite corners describe the whole quad, and the min and max
    // below allow for mirrored ones. For a band of rows 64 to 128 the quad must start at y 64 or
    // less and end at 128 or more.
    const Vec2 a = t.apply(Vec2(q.quad.getMinX(), q.quad.getMinY()));
    const Vec2 b = t.apply(Vec2(q.quad.getMaxX(), q.quad.getMaxY()));
    const int y0 = std::max(0, _bandY0), y1 = std::min(_target.height(), _bandY1);
    return std::min(a.x, b.x) <= 0.f && std::max(a.x, b.x) >= float(_target.width()) && std::min(a.y, b.y) <= float(y0) &&
           std::max(a.y, b.y) >= float(y1);
}

void Renderer::render(Node* root) { renderTree(root, nullptr); }

void Renderer::clearAndRender(Node* root, const Color4B& color) { renderTree(root, &color); }

// Goes one of three ways. A sink receives the calls during the walk; with one thread, or in a band
// worker, the walk draws at once; otherwise the walk records and the workers draw. A null
// clearColor keeps what the target holds.
void Renderer::renderTree(Node* root, const Color4B* clearColor) {
    if (_sink) {
        if (clearColor) _sink->clear(*clearColor);
        visit(root, _worldToTarget);
        return;
    }
    // Textures nobody but this renderer holds any more are dropped.
    if (!_owner) {
        // Done before the walk, so that no pointer returned by prepare() in this pass can refer to
        // an erased entry.
        for (auto it = _textures.begin(); it != _textures.end();) {
            if (it->second.texture->getReferenceCount() <= 1)
                it = _textures.erase(it);
            else
                ++it;
        }
    }
    const int threads = threadsFor();
    const uint32_t clearPacked = clearColor ? packedOf(*clearColor) : 0u;
    if (threads <= 1 || _owner) {
        _clearPending = clearColor != nullptr;
        _clearPacked = clearPacked;
        visit(root, _worldToTarget);
        // If no draw reached the pixels, the clear is still owed and is done here.
        settleClear(false);
        return;
    }
    std::vector<Op> ops;
    // While this pointer is set, drawing calls add themselves to the list instead of drawing. It
    // points to a local, so it is reset as soon as the walk is over.
    _ops = &ops;
    visit(root, _worldToTarget);
    _ops = nullptr;
    if (ops.empty()) {
        if (clearColor) clear(*clearColor);
        return;
    }

    // Workers are kept for later renders and only ever added to, so their pooled masks are kept as
    // well. Through _owner they find the textures prepared here.
    while (int(_workers.size()) < threads) {
        _workers.push_back(std::make_unique<Renderer>(_target));
        _workers.back()->_owner = this;
    }
    // Rows are shared out in stripes, taken in turn by whichever thread is
    // free, so that a busy part of the picture does not wait on one thread.
    constexpr int kStripe = 64;
    const int h = _target.height();
    // Rounded up so that a partial stripe at the end counts: 1000 rows make 16 stripes, the last
    // one 40 rows high.
    const int stripes = (h + kStripe - 1) / kStripe;
    std::atomic<int> next{0};
    auto run = [&](int worker) {
        Renderer& band = *_workers[std::size_t(worker)];
        band._sampling = _sampling;
        // The atomic counter hands each stripe to just one worker. Stripes share no rows, so the
        // workers can write to the same canvas without a lock.
        for (int stripe = next++; stripe < stripes; stripe = next++) {
            band._bandY0 = stripe * kStripe;
            band._bandY1 = std::min(h, band._bandY0 + kStripe);
            band._clearPending = clearColor != nullptr;
            band._clearPacked = clearPacked;
            // The whole list runs again for each stripe, in the recorded order, and clipBounds()
            // cuts each op down to the stripe's rows.
            for (const Op& op : ops) op(band);
            band.settleClear(false);
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(std::size_t(threads - 1));
    // The calling thread serves as worker 0, so one helper fewer is started. They must be joined
    // before returning, because they use ops, next and other locals by reference.
    for (int worker = 1; worker < threads; ++worker) helpers.emplace_back(run, worker);
    run(0);
    for (std::thread& t : helpers) t.join();
}

void Renderer::visit(Node* node, const AffineTransform& parentToTarget) {
    // An invisible node hides its whole subtree, as the walk stops here.
    if (!node || !node->isVisible()) return;
    const AffineTransform t = parentToTarget * node->getNodeToParentTransform();
    // Only one stencil mask can be under construction, so a clipping node inside a stencil is
    // drawn like a plain node, without its own clip.
    if (!_drawingStencil && dynamic_cast<ClippingNode*>(node)) {
        visitClipping(node, t);
        return;
    }
    visitChildrenAndSelf(node, t);
}

void Renderer::visitChildrenAndSelf(Node* node, const AffineTransform& t) {
    const std::vector<Node*>& children = node->getChildren();
    std::size_t i = 0;
    // Relies on children sorted by local z order, as the loop stops at the first one that isn't
    // negative. With orders -2, -1, 0 and 5, two children are drawn below the node itself and two
    // above it.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) visit(children[i], t);
    node->draw(*this, t);
    for (; i < children.size(); ++i) visit(children[i], t);
}

void Renderer::visitClipping(Node* node, const AffineTransform& t) {
    auto* clipping = static_cast<ClippingNode*>(node);
    Node* stencil = clipping->getStencil();
    if (!stencil) {
        visitChildrenAndSelf(node, t);
        return;
    }
    const float threshold = clipping->getAlphaThreshold();
    const bool inverted = clipping->isInverted();
    if (_sink) {
        _sink->beginStencil(threshold);
        _drawingStencil = true;
        visit(stencil, t);
        _drawingStencil = false;
        _sink->endStencil(inverted);
        visitChildrenAndSelf(node, t);
        _sink->popStencil();
        return;
    }
    if (_ops) _ops->push_back([threshold](Renderer& r) { r.beginMask(threshold); });
    else beginMask(threshold);
    // Set only around the stencil's own visit, so that clipping nodes in the content that follows
    // are clipped again.
    _drawingStencil = true;
    visit(stencil, t);
    _drawingStencil = false;
    if (_ops) {
        // The values are captured by copy, because the op runs long after this call has returned.
        _ops->push_back([inverted](Renderer& r) { r.endMask(inverted); });
        visitChildrenAndSelf(node, t);
        _ops->push_back([](Renderer& r) { r.popMask(); });
        return;
    }
    endMask(inverted);
    const Mask& mask = *_maskStack.back();
    // An empty box means that none of the content can show, so its subtree is not visited at all.
    // The recording walk above can't know this yet and records the content anyway; the replay then
    // finds no pixels to draw.
    if (mask.x0 < mask.x1 && mask.y0 < mask.y1) visitChildrenAndSelf(node, t);
    popMask();
}

void Renderer::beginStencil(float threshold) {
    if (_sink) _sink->beginStencil(threshold);
    else beginMask(threshold);
}

void Renderer::endStencil(bool inverted) {
    if (_sink) _sink->endStencil(inverted);
    else endMask(inverted);
}

void Renderer::popStencil() {
    if (_sink) _sink->popStencil();
    else popMask();
}

void Renderer::beginMask(float threshold) {
    settleClear(false);
    const int w = _target.width();
    const int h = _target.height();
    std::unique_ptr<Mask> mask;
    if (_maskPool.empty()) {
        mask = std::make_unique<Mask>();
    } else {
        mask = std::move(_maskPool.back());
        _maskPool.pop_back();
    }
    const std::size_t size = std::size_t(w) * std::size_t(h);
    // A pooled mask of the right size keeps its old contents, and only the rows of this band are
    // cleared. Other rows may hold leftovers from an earlier stripe, which are not read, because
    // marking and endMask() both keep to the band.
    if (mask->bits.size() != size) mask->bits.assign(size, 0);
    const int y0 = std::clamp(_bandY0, 0, h), y1 = std::clamp(_bandY1, y0, h);
    std::fill(mask->bits.begin() + std::ptrdiff_t(y0) * w, mask->bits.begin() + std::ptrdiff_t(y1) * w, uint8_t(0));
    // Starts as an inside-out box that the min and max in rasterise() pull around the marked
    // pixels. If nothing is marked, x0 stays above x1 and the box counts as empty.
    mask->x0 = w;
    mask->y0 = h;
    mask->x1 = 0;
    mask->y1 = 0;
    // The stencil's coverage: with a threshold of 1 every pixel its shapes
    // cover counts; below 1 only texels more opaque than the threshold.
    _stencilAlpha = threshold >= 1.f ? -1 : std::clamp(int(std::floor(threshold * 255.f)), 0, 255);
    // From here on rasterise() marks pixels in this mask instead of blending. _stencilOut is the
    // switch, and _stencilMask owns the mask until endMask() moves it to the stack.
    _stencilOut = mask.get();
    _stencilMask = std::move(mask);
}

// Turns the marked pixels into the finished clip and pushes it. The enclosing mask is merged in
// here, so drawing only has to look at the top of the stack, however deep the clips are nested.
void Renderer::endMask(bool inverted) {
    std::unique_ptr<Mask> mask = std::move(_stencilMask);
    _stencilOut = nullptr;
    if (!mask) return;
    const int w = _target.width();
    const int h = _target.height();
    const Mask* parent = _maskStack.empty() ? nullptr : _maskStack.back().get();
    // An inverted mask starts from the whole target, since the pixels that no shape touched are
    // the ones to keep. Otherwise the marked area is enough.
    int bx0 = 0, by0 = 0, bx1 = w, by1 = h;
    if (!inverted) {
        bx0 = mask->x0;
        by0 = mask->y0;
        bx1 = mask->x1;
        by1 = mask->y1;
    }
    if (parent) {
        bx0 = std::max(bx0, parent->x0);
        by0 = std::max(by0, parent->y0);
        bx1 = std::min(bx1, parent->x1);
        by1 = std::min(by1, parent->y1);
    }
    by0 = std::max(by0, _bandY0);
    by1 = std::min(by1, _bandY1);
    for (int y = by0; y < by1; ++y) {
        uint8_t* bits = mask->bits.data() + std::size_t(y) * std::size_t(w);
        const uint8_t* up = parent ? parent->bits.data() + std::size_t(y) * std::size_t(w) : nullptr;
        for (int x = bx0; x < bx1; ++x) {
            const bool covered = bits[x] != 0;
            // Comparing with the flag turns the coverage round when inverted: a covered pixel
            // becomes 0 and an uncovered one 1. Either way the enclosing mask must let the pixel
            // through too.
            bits[x] = uint8_t((covered != inverted) && (!up || up[x]));
        }
    }
    // Pixels outside this box still hold raw coverage, so later drawing must keep to the box,
    // which clipBounds() sees to. The max keeps an empty box from ending before it starts.
    mask->x0 = bx0;
    mask->y0 = by0;
    mask->x1 = std::max(bx0, bx1);
    mask->y1 = std::max(by0, by1);
    _maskStack.push_back(std::move(mask));
}

void Renderer::popMask() {
    if (_maskStack.empty()) return;
    // Goes back to the pool instead of being freed, and the next beginMask() picks it up from
    // there.
    _maskPool.push_back(std::move(_maskStack.back()));
    _maskStack.pop_back();
}

// The box that spans must stay in, with the far ends excluded: the target's width, the rows of
// this band and the box of the top mask. The mask is left out while a stencil is drawn, since
// endMask() merges the enclosing clip afterwards.
void Renderer::clipBounds(int* x0, int* y0, int* x1, int* y1) const {
    *x0 = 0;
    *y0 = std::max(0, _bandY0);
    *x1 = _target.width();
    *y1 = std::min(_target.height(), _bandY1);
    if (!_stencilOut && !_maskStack.empty()) {
        const Mask& m = *_maskStack.back();
        *x0 = std::max(*x0, m.x0);
        *y0 = std::max(*y0, m.y0);
        *x1 = std::min(*x1, m.x1);
        *y1 = std::min(*y1, m.y1);
    }
}

// ---- rasterising ----------------------------------------------------------------

// Calls `span(y, x0, x1)` for the runs of target pixels (x0 to x1, end
// excluded) whose centres fall inside the polygon (even-odd rule), within the
// current clip.
template <class Span>
void Renderer::forEachSpan(const Vec2* p, int n, Span&& span) {
    if (n < 3) return;
    int cx0, cy0, cx1, cy1;
    clipBounds(&cx0, &cy0, &cx1, &cy1);
    float minY = p[0].y, maxY = p[0].y;
    for (int i = 1; i < n; ++i) {
        minY = std::min(minY, p[i].y);
        maxY = std::max(maxY, p[i].y);
    }
    if (!(minY == minY) || !(maxY == maxY)) return;  // not a number
    // A row belongs to the shape when its centre, y + 0.5, lies inside. From 2.3 to 5.5 this gives
    // ceil(1.8) = 2 and ceil(5.0) = 5, so rows 2, 3 and 4. Both ends round alike, so two shapes
    // sharing an edge never both take a row. The limits of a million keep the cast within int.
    const int y0 = std::max(cy0, int(std::ceil(std::max(-1e6f, minY) - 0.5f)));
    const int y1 = std::min(cy1, int(std::ceil(std::min(1e6f, maxY) - 0.5f)));
    if (y0 >= y1 || cx0 >= cx1) return;

    // An upright rectangle (the usual quad) crosses every row it covers at the
    // same two x, those of its vertical sides: worked out once.
    if (n == 4) {
        // Compared exactly, so a quad that is turned even slightly fails both tests and takes the
        // general path. The two tests cover outlines that start along a horizontal or along a
        // vertical side.
        const bool across = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
        const bool down = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
        bool finite = true;
        for (int i = 0; i < 4; ++i) finite = finite && std::isfinite(p[i].x) && std::isfinite(p[i].y);
        if ((across || down) && finite) {
            // The vertical sides: from p[1] to p[2] and from p[3] to p[0], or
            // from p[0] to p[1] and from p[2] to p[3].
            const Vec2& a = across ? p[1] : p[0];
            const Vec2& b = across ? p[2] : p[1];
            float left = a.x, right = across ? p[3].x : p[2].x;
            if (left > right) std::swap(left, right);
            const int sx0 = std::max(cx0, int(std::ceil(std::clamp(left, -1e6f, 1e6f) - 0.5f)));
            const int sx1 = std::min(cx1, int(std::ceil(std::clamp(right, -1e6f, 1e6f) - 0.5f)));
            if (sx0 >= sx1) return;
            for (int y = y0; y < y1; ++y) {
                const float yc = float(y) + 0.5f;
                // The same test as in the general path, so that a rectangle and a polygon meeting
                // at an edge agree on who gets the row.
                if ((a.y <= yc) != (b.y <= yc)) span(y, sx0, sx1);
            }
            return;
        }
    }

    // A row crosses each edge at most once, so n entries are enough. Up to 64 corners fit on the
    // stack without an allocation.
    float crossings[64];
    std::vector<float> manyCrossings;
    float* xs = crossings;
    if (n > 64) {
        manyCrossings.resize(std::size_t(n));
        xs = manyCrossings.data();
    }
    for (int y = y0; y < y1; ++y) {
        const float yc = float(y) + 0.5f;
        int count = 0;
        for (int i = 0, j = n - 1; i < n; j = i++) {
            const Vec2& a = p[j];
            const Vec2& b = p[i];
            // A corner exactly on the centre line counts for one side only, so an outline passing
            // through it crosses once, not twice. Horizontal edges fail the test, which also keeps
            // the divisor from being zero. From (0, 0) to (10, 4) at yc = 1.5 the crossing is at x
            // = 3.75.
            if ((a.y <= yc) != (b.y <= yc)) xs[count++] = a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y);
        }
        if (count < 2) continue;
        if (count == 2) {
            if (xs[0] > xs[1]) std::swap(xs[0], xs[1]);
        } else {
            std::sort(xs, xs + count);
        }
        // Sorted crossings pair up as entering and leaving: 2, 5, 8 and 11 fill 2 to 5 and 8 to 11
        // and leave the hole between them.
        for (int k = 0; k + 1 < count; k += 2) {
            const int sx0 = std::max(cx0, int(std::ceil(std::clamp(xs[k], -1e6f, 1e6f) - 0.5f)));
            const int sx1 = std::min(cx1, int(std::ceil(std::clamp(xs[k + 1], -1e6f, 1e6f) - 0.5f)));
            if (sx0 < sx1) span(y, sx0, sx1);
        }
    }
}

// Fills a polygon: for each span `shade(y, x0, x1, out)` writes the
// premultiplied source pixels, which are then blended (or, while a stencil is
// drawn, marked in its mask). With `opaqueHint` the caller promises fully
// opaque pixels, which may then be written straight into the target.
template <class Shade>
void Renderer::rasterise(const Vec2* p, int n, const BlendFunc& blend, bool opaqueHint, Shade&& shade) {
    const BlendKind kind = classify(blend);
    const Mask* mask = (!_stencilOut && !_maskStack.empty()) ? _maskStack.back().get() : nullptr;
    // Skipping the blend is right only where blending an opaque pixel would give that pixel back:
    // Normal or Replace, with no mask and no stencil in the way.
    const bool direct = opaqueHint && !_stencilOut && !mask && (kind == BlendKind::Normal || kind == BlendKind::Replace);
    const int targetWidth = _target.width();
    // One buffer per thread, so band workers don't overwrite each other's pixels. It only grows,
    // to the widest target drawn so far, and spans don't allocate.
    thread_local std::vector<uint8_t> scratch;
    if (scratch.size() < std::size_t(targetWidth) * 4) scratch.resize(std::size_t(targetWidth) * 4);

    forEachSpan(p, n, [&](int y, int sx0, int sx1) {
        if (direct) {
            shade(y, sx0, sx1, _target.row(y) + std::size_t(sx0) * 4);
            return;
        }
        uint8_t* src = scratch.data();
        // The output starts at the span's first pixel, not at the start of the row, just as in the
        // direct case above.
        shade(y, sx0, sx1, src);
        const int len = sx1 - sx0;
        if (_stencilOut) {
            uint8_t* bits = _stencilOut->bits.data() + std::size_t(y) * std::size_t(targetWidth) + sx0;
            bool any = false;
            for (int i = 0; i < len; ++i) {
                // A _stencilAlpha of -1 accepts each covered pixel. A threshold of 0.5 becomes
                // 127, so alpha 128 and up count. Bits are only set here and not cleared, so
                // overlapping stencil shapes add up.
                if (_stencilAlpha < 0 || src[i * 4 + 3] > _stencilAlpha) {
                    bits[i] = 1;
                    any = true;
                }
            }
            if (any) {
                // The box grows by the whole span even if only some of its pixels were marked. It
                // may be larger than the marked area but not smaller.
                _stencilOut->x0 = std::min(_stencilOut->x0, sx0);
                _stencilOut->x1 = std::max(_stencilOut->x1, sx1);
                _stencilOut->y0 = std::min(_stencilOut->y0, y);
                _stencilOut->y1 = std::max(_stencilOut->y1, y + 1);
            }
            return;
        }
        const uint8_t* maskRow = mask ? mask->bits.data() + std::size_t(y) * std::size_t(targetWidth) + sx0 : nullptr;
        blendSpan(kind, _target.row(y) + std::size_t(sx0) * 4, src, len, maskRow);
    });
}

// ---- drawing calls ------------------------------------------------------------

void Renderer::fillPolygon(const Vec2* points, int count, const AffineTransform& t, const Color4B& color,
                           const BlendFunc& blend) {
    if (count < 3) return;
    // The basic drawing calls share this order: a sink takes the call unchanged, a recording walk
    // stores it for the workers, and only then are pixels touched.
    if (_sink) {
        _sink->fillPolygon(points, count, t, color, blend);
        return;
    }
    if (_ops) {
        // The op runs after this call has returned, when the caller's array may be gone, so it
        // needs points of its own.
        std::vector<Vec2> copy(points, points + count);
        _ops->push_back([copy, t, color, blend](Renderer& r) { r.fillPolygon(copy.data(), int(copy.size()), t, color, blend); });
        return;
    }
    settleClear(false);
    // A colour without alpha changes nothing, with two exceptions: Replace writes it to the
    // target, and a stencil with a threshold of 1 counts the shape whatever its alpha.
    if (!_stencilOut && color.a == 0 && classify(blend) != BlendKind::Replace) return;
    std::vector<Vec2> pts(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) pts[std::size_t(i)] = t.apply(points[i]);
    const PremultipliedColor c(color);
    const uint32_t packed = uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
    // Opaque colours are left to rasterise(), which can store them without reading the target
    // first.
    const bool plainOver = classify(blend) == BlendKind::Normal && !_stencilOut && _maskStack.empty() && c.a != 255;
    if (plainOver) {
        // A see-through colour over the target: blended in place, no source row.
        Canvas& target = _target;
        forEachSpan(pts.data(), count, [&](int y, int x0, int x1) {
            overRowColour(target.row(y) + std::size_t(x0) * 4, packed, x1 - x0);
        });
        return;
    }
    rasterise(pts.data(), count, blend, c.a == 255, [packed](int, int x0, int x1, uint8_t* out) {
        for (int x = x0; x < x1; ++x, out += 4) std::memcpy(out, &packed, 4);
    });
}

void Renderer::fillRect(const Rect& r, const AffineTransform& t, const Color4B& color, const BlendFunc& blend) {
    // The corners go round the outline, which the upright-rectangle test in forEachSpan() depends
    // on.
    const Vec2 pts[4] = {{r.getMinX(), r.getMinY()}, {r.getMaxX(), r.getMinY()}, {r.getMaxX(), r.getMaxY()},
                         {r.getMinX(), r.getMaxY()}};
    fillPolygon(pts, 4, t, color, blend);
}

void Renderer::fillLinearGradient(const Rect& r, const AffineTransform& t, const Vec2& direction, float start,
                                  float end, const Color4B& from, const Color4B& to, const BlendFunc& blend) {
    if (_sink) {
        _sink->fillLinearGradient(r, t, direction, start, end, from, to, blend);
        return;
    }
    if (_ops) {
        _ops->push_back([=](Renderer& renderer) {
            renderer.fillLinearGradient(r, t, direction, start, end, from, to, blend);
        });
        return;
    }
    settleClear(false);
    const Vec2 corners[4] = {{r.getMinX(), r.getMinY()}, {r.getMaxX(), r.getMinY()}, {r.getMaxX(), r.getMaxY()},
                             {r.getMinX(), r.getMaxY()}};
    Vec2 pts[4];
    for (int i = 0; i < 4; ++i) pts[i] = t.apply(corners[i]);
    // Target pixel -> node point -> share of the way from `start` to `end`.
    const AffineTransform inv = t.inverse();
    // The share of the way is linear in the target pixel, so its three factors are worked out once
    // and a row needs just one addition a pixel. When start equals end they are all 0, and the
    // whole rectangle takes the from colour.
    const float span = end - start;
    const float ka = span != 0.f ? (direction.x * inv.a + direction.y * inv.b) / span : 0.f;
    const float kc = span != 0.f ? (direction.x * inv.c + direction.y * inv.d) / span : 0.f;
    const float k0 = span != 0.f ? (direction.x * inv.tx + direction.y * inv.ty - start) / span : 0.f;
    // The colours along the way, premultiplied, in 256 steps.
    uint32_t steps[257];
    // There are 257 entries so that both ends are exact. Halfway from 0 to 200, at w = 128, a
    // channel is (25600 + 128) >> 8 = 100. The straight colours are mixed first and then
    // premultiplied with the mixed alpha.
    for (int w = 0; w <= 256; ++w) {
        auto lerp = [w](uint8_t a, uint8_t b) { return uint8_t((int(a) * (256 - w) + int(b) * w + 128) >> 8); };
        const uint8_t a = lerp(from.a, to.a);
        steps[w] = uint32_t(premul(lerp(from.r, to.r), a)) | uint32_t(premul(lerp(from.g, to.g), a)) << 8 |
                   uint32_t(premul(lerp(from.b, to.b), a)) << 16 | uint32_t(a) << 24;
    }
    const bool opaque = from.a == 255 && to.a == 255;
    rasterise(pts, 4, blend, opaque, [&](int y, int x0, int x1, uint8_t* out) {
        float v = (ka * (float(x0) + 0.5f) + kc * (float(y) + 0.5f) + k0) * 256.f;
        const float dv = ka * 256.f;
        for (int x = x0; x < x1; ++x, out += 4, v += dv) {
            // Pixels before the start or past the end keep the end colours, and 0 to 256 are
            // exactly the indices the table has.
            const int index = v <= 0.f ? 0 : v >= 256.f ? 256 : int(v + 0.5f);
            std::memcpy(out, &steps[index], 4);
        }
    });
}

void Renderer::fillSoftDot(const Vec2& centre, float radius, const AffineTransform& t, const Color4B& color,
                           const BlendFunc& blend) {
    if (_sink) {
        _sink->fillSoftDot(centre, radius, t, color, blend);
        return;
    }
    if (_ops) {
        _ops->push_back([=](Renderer& r) { r.fillSoftDot(centre, radius, t, color, blend); });
        return;
    }
    settleClear(false);
    if (radius <= 0.f || (!_stencilOut && color.a == 0)) return;
    const Vec2 c = t.apply(centre);
    // The root of the determinant is the mean scale of the transform: stretching by 4 one way and
    // 1 the other gives 2. The dot therefore stays round and doesn't become an ellipse.
    const float scale = std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
    const float r = radius * scale;
    if (r <= 0.f) return;
    const Vec2 pts[4] = {{c.x - r, c.y - r}, {c.x + r, c.y - r}, {c.x + r, c.y + r}, {c.x - r, c.y + r}};
    const PremultipliedColor pc(color);
    const float inv = 1.f / r;
    rasterise(pts, 4, blend, false, [&](int y, int x0, int x1, uint8_t* out) {
        const float dy = (float(y) + 0.5f - c.y) * inv;
        for (int x = x0; x < x1; ++x, out += 4) {
            const float dx = (float(x) + 0.5f - c.x) * inv;
            const float d2 = dx * dx + dy * dy;
            // Fades with the squared distance, so no square root is needed: 255 at the centre,
            // 0.5625 * 255 = 143 at half the radius, and 0 from the rim outwards. Scaling all four
            // channels by it keeps the pixel premultiplied.
            const uint32_t k = d2 >= 1.f ? 0u : uint32_t((1.f - d2) * (1.f - d2) * 255.f + 0.5f);
            out[0] = uint8_t(mul255(pc.r, k));
            out[1] = uint8_t(mul255(pc.g, k));
            out[2] = uint8_t(mul255(pc.b, k));
            out[3] = uint8_t(mul255(pc.a, k));
        }
    });
}

void Renderer::fillSegment(const Vec2& from, const Vec2& to, float radius, const AffineTransform& t,
                           const Color4B& color, const BlendFunc& blend) {
    if (radius <= 0.f) return;
    Vec2 d = to - from;
    const float len = d.length();
    // A segment without length gets an arbitrary direction, which avoids a division by zero; its
    // two half circles then make a full dot.
    const Vec2 dir = len > 0.f ? d / len : Vec2(1.f, 0.f);
    const Vec2 normal(-dir.y, dir.x);
    // A capsule: two half circles joined by the sides of the segment.
    constexpr int kHalf = 8;
    constexpr float kPi = 3.14159265358979f;
    std::vector<Vec2> pts;
    pts.reserve(2 * (kHalf + 1));
    // Nine points run round the far end from one side to the other, and the second loop comes back
    // round the near end. In this order the 18 points form one outline that doesn't cross itself.
    for (int i = 0; i <= kHalf; ++i) {
        const float a = kPi * float(i) / float(kHalf);
        pts.push_back(to + (normal * std::cos(a) + dir * std::sin(a)) * radius);
    }
    for (int i = 0; i <= kHalf; ++i) {
        const float a = kPi * float(i) / float(kHalf);
        pts.push_back(from + (normal * -std::cos(a) - dir * std::sin(a)) * radius);
    }
    fillPolygon(pts.data(), int(pts.size()), t, color, blend);
}

void Renderer::drawTexture(const TextureQuad& q, const AffineTransform& t) {
    if (_sink) {
        _sink->drawTexture(q, t);
        return;
    }
    if (_ops) {
        // Prepared here, on the collecting thread; the bands only read it.
        if (!prepare(q.texture)) return;
        // The clip pointer belongs to the caller and may not live until the replay, so the points
        // are copied into the op and the pointer is set anew there.
        std::vector<Vec2> clip;
        if (q.clip && q.clipCount > 0) clip.assign(q.clip, q.clip + q.clipCount);
        _ops->push_back([q, clip, t](Renderer& r) {
            TextureQuad copy = q;
            copy.clip = clip.empty() ? nullptr : clip.data();
            copy.clipCount = int(clip.size());
            r.drawTexture(copy, t);
        });
        return;
    }
    // Runs before the returns below, so coversOpaquely() has to say no to any quad they would
    // drop, or the band would be left uncleared.
    if (_clearPending) settleClear(coversOpaquely(q, t));
    // nodeToTexel() divides by both sizes.
    if (q.quad.size.width == 0.f || q.quad.size.height == 0.f) return;
    if (!_stencilOut && q.color.a == 0) return;
    const PreparedTexture* tex = prepare(q.texture);
    if (!tex) return;

    // The polygon to fill, in target pixels.
    Vec2 quadPts[4];
    const Vec2* poly = quadPts;
    int count = 4;
    std::vector<Vec2> clipPts;
    // A clip outline takes the quad's place as the shape to fill, but the texels are still laid
    // out by the quad, so the picture doesn't move.
    if (q.clip && q.clipCount >= 3) {
        clipPts.resize(std::size_t(q.clipCount));
        for (int i = 0; i < q.clipCount; ++i) clipPts[std::size_t(i)] = t.apply(q.clip[i]);
        poly = clipPts.data();
        count = q.clipCount;
    } else {
        const Rect& r = q.quad;
        quadPts[0] = t.apply({r.getMinX(), r.getMinY()});
        quadPts[1] = t.apply({r.getMaxX(), r.getMinY()});
        quadPts[2] = t.apply({r.getMaxX(), r.getMaxY()});
        quadPts[3] = t.apply({r.getMinX(), r.getMaxY()});
    }

    // Target pixel -> texel.
    const AffineTransform m = nodeToTexel(q) * t.inverse();

    // Texels outside the shown part are never read (no bleeding from atlas neighbours).
    const Rect& F = q.frame;
    const Rect& S = q.shown;
    float ulo, uhi, vlo, vhi;
    if (!q.rotated) {
        ulo = F.origin.x + S.origin.x;
        uhi = ulo + S.size.width;
        vlo = F.origin.y + S.origin.y;
        vhi = vlo + S.size.height;
    } else {
        // The axes swap as in nodeToTexel(). For a frame at (10, 20) of unturned size 30 x 40,
        // shown in full, u runs from 10 to 50 and v from 20 to 50.
        ulo = F.origin.x + F.size.height - (S.origin.y + S.size.height);
        uhi = ulo + S.size.height;
        vlo = F.origin.y + S.origin.x;
        vhi = vlo + S.size.width;
    }
    // The limits include both ends and keep partly shown texels. The small slack stops rounding
    // noise from letting in a neighbour: ulo = 9.9996 still gives 10, and uhi = 42.0004 gives 42 -
    // 1 = 41.
    const int u0 = std::max(0, int(std::floor(ulo + 1e-3f)));
    const int u1 = std::min(tex->width - 1, int(std::ceil(uhi - 1e-3f)) - 1);
    const int v0 = std::max(0, int(std::floor(vlo + 1e-3f)));
    const int v1 = std::min(tex->height - 1, int(std::ceil(vhi - 1e-3f)) - 1);
    if (u0 > u1 || v0 > v1) return;

    bool nearest = _sampling == Sampling::Nearest;
    if (_sampling == Sampling::Auto) {
        // One pixel a texel, mirrored or turned by quarters included, needs no filtering, so Auto
        // takes the nearest texel there and bilinear samples elsewhere.
        const bool straight = near(std::fabs(m.a), 1.f) && near(std::fabs(m.d), 1.f) && near(m.b, 0.f) && near(m.c, 0.f);
        const bool turned = near(std::fabs(m.b), 1.f) && near(std::fabs(m.c), 1.f) && near(m.a, 0.f) && near(m.d, 0.f);
        nearest = straight || turned;
    }

    const PremultipliedColor mod(q.color);
    const bool plain = mod.isWhite() && !q.alphaOnly;
    const bool alphaOnly = q.alphaOnly;
    const uint8_t* texels = tex->premultiplied.data();
    const int tw = tex->width;
    constexpr float kOne = 65536.f;
    // One pixel to the right moves m.a texels in u and m.b in v. As 16.16 fixed point, half a
    // texel is 32768, and the loops need only integer additions.
    const int32_t du = int32_t(m.a * kOne);
    const int32_t dv = int32_t(m.b * kOne);

    auto modulate = [&](uint8_t* out) {
        // Only the texel's alpha is used, and the colour comes from the tint: alpha 128 under
        // opaque red gives 128, 0, 0, 128.
        if (alphaOnly) {
            const uint32_t a = out[3];
            out[0] = uint8_t(mul255(mod.r, a));
            out[1] = uint8_t(mul255(mod.g, a));
            out[2] = uint8_t(mul255(mod.b, a));
            out[3] = uint8_t(mul255(mod.a, a));
        } else {
            out[0] = uint8_t(mul255(out[0], mod.r));
            out[1] = uint8_t(mul255(out[1], mod.g));
            out[2] = uint8_t(mul255(out[2], mod.b));
            out[3] = uint8_t(mul255(out[3], mod.a));
        }
    };

    // The common case, an untinted texture over the target: texels are
    // blended straight into the target rows.
    if (nearest && plain && !_stencilOut && classify(q.blend) == BlendKind::Normal) {
        const Mask* mask = _maskStack.empty() ? nullptr : _maskStack.back().get();
        const int targetWidth = _target.width();
        forEachSpan(poly, count, [&](int y, int x0, int x1) {
            const float px = float(x0) + 0.5f;
            const float py = float(y) + 0.5f;
            // Taken at the pixel's centre and worked out anew for each span, so rounding errors in
            // the steps don't build up from row to row.
            int32_t u = int32_t(std::floor((m.a * px + m.c * py + m.tx) * kOne));
            int32_t v = int32_t(std::floor((m.b * px + m.d * py + m.ty) * kOne));
            uint8_t* dst = _target.row(y) + std::size_t(x0) * 4;
            const uint8_t* maskRow = mask ? mask->bits.data() + std::size_t(y) * std::size_t(targetWidth) + x0 : nullptr;
            const int n = x1 - x0;
            auto put = [](uint8_t* d, const uint8_t* texel) {
                uint32_t sp;
                std::memcpy(&sp, texel, 4);
                const uint32_t sa = sp >> 24;
                if (sa == 0) return;
                if (sa != 255) {
                    uint32_t dp;
                    std::memcpy(&dp, d, 4);
                    sp = over(sp, dp);
                }
                std::memcpy(d, &sp, 4);
            };
            const int su = u >> 16, sv = v >> 16;
            // No clamping happens on this path, so both ends of the run must lie inside the
            // window. With u1 = 9 and su = 4, runs of up to 6 pixels qualify.
            if (du == int32_t(kOne) && dv == 0 && sv >= v0 && sv <= v1 && su >= u0 && su + n - 1 <= u1) {
                // One texel a pixel along a texture row.
                const uint8_t* src = texels + (std::size_t(sv) * std::size_t(tw) + std::size_t(su)) * 4;
                if (!maskRow) {
                    if (tex->opaque)
                        std::memcpy(dst, src, std::size_t(n) * 4);
                    else
                        overRow(dst, src, n);
                    return;
                }
                for (int i = 0; i < n; ++i, src += 4, dst += 4)
                    if (!maskRow || maskRow[i]) put(dst, src);
                return;
            }
            for (int i = 0; i < n; ++i, dst += 4, u += du, v += dv) {
                if (maskRow && !maskRow[i]) continue;
                const int iu = std::clamp(u >> 16, u0, u1);
                const int iv = std::clamp(v >> 16, v0, v1);
                put(dst, texels + (std::size_t(iv) * std::size_t(tw) + std::size_t(iu)) * 4);
            }
        });
        return;
    }

    if (nearest) {
        // A tint can bring the alpha below 255, so opaque pixels are promised only for an
        // untinted, opaque texture.
        rasterise(poly, count, q.blend, tex->opaque && plain, [&](int y, int x0, int x1, uint8_t* out) {
            const float px = float(x0) + 0.5f;
            const float py = float(y) + 0.5f;
            int32_t u = int32_t(std::floor((m.a * px + m.c * py + m.tx) * kOne));
            int32_t v = int32_t(std::floor((m.b * px + m.d * py + m.ty) * kOne));
            for (int x = x0; x < x1; ++x, out += 4, u += du, v += dv) {
                const int iu = std::clamp(u >> 16, u0, u1);
                const int iv = std::clamp(v >> 16, v0, v1);
                std::memcpy(out, texels + (std::size_t(iv) * std::size_t(tw) + std::size_t(iu)) * 4, 4);
                if (!plain && out[3] != 0) modulate(out);
            }
        });
        return;
    }

    // Bilinear: texel centres sit at half units; two channels a lane.
    auto lerp = [](uint32_t a, uint32_t b, uint32_t f) {
        const uint32_t rb = (((a & 0x00FF00FFu) * (256u - f) + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
        const uint32_t ag = (((a >> 8) & 0x00FF00FFu) * (256u - f) + ((b >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
        return rb | ag;
    };
    auto sample = [&](int32_t u, int32_t v) {
        const int iu = u >> 16;
        const int iv = v >> 16;
        const uint32_t fu = uint32_t(u >> 8) & 255u;
        const uint32_t fv = uint32_t(v >> 8) & 255u;
        // At the edge of the window both neighbours clamp to the same texel, so the edge colour is
        // repeated and no texel beyond it is mixed in.
        const int ua = std::clamp(iu, u0, u1), ub = std::clamp(iu + 1, u0, u1);
        const int va = std::clamp(iv, v0, v1), vb = std::clamp(iv + 1, v0, v1);
        const uint8_t* rowA = texels + std::size_t(va) * std::size_t(tw) * 4;
        const uint8_t* rowB = texels + std::size_t(vb) * std::size_t(tw) * 4;
        uint32_t p00, p10, p01, p11;
        std::memcpy(&p00, rowA + std::size_t(ua) * 4, 4);
        std::memcpy(&p10, rowA + std::size_t(ub) * 4, 4);
        std::memcpy(&p01, rowB + std::size_t(ua) * 4, 4);
        std::memcpy(&p11, rowB + std::size_t(ub) * 4, 4);
        if ((p00 | p10 | p01 | p11) == 0) return 0u;
        return lerp(lerp(p00, p10, fu), lerp(p01, p11, fu), fv);
    };
    auto startOf = [&](int y, int x0, int32_t* u, int32_t* v) {
        // Half a texel is taken off below so that whole numbers fall on texel centres: 3.5, the
        // middle of texel 3, becomes 3.0 and gives texel 4 no weight.
        const float px = float(x0) + 0.5f;
        const float py = float(y) + 0.5f;
        *u = int32_t(std::floor((m.a * px + m.c * py + m.tx - 0.5f) * kOne));
        *v = int32_t(std::floor((m.b * px + m.d * py + m.ty - 0.5f) * kOne));
    };

    if (plain && !_stencilOut && classify(q.blend) == BlendKind::Normal) {
        const Mask* mask = _maskStack.empty() ? nullptr : _maskStack.back().get();
        const int targetWidth = _target.width();
#ifdef PEBBLIX_RENDER_AVX2
        const TexelWindow window{texels, tw, u0, u1, v0, v1};
        // The gather takes signed 32-bit indices, so a texture with more texels than that is left
        // to the one-pixel loop.
        const bool gathered = std::size_t(tw) * std::size_t(tex->height) <= std::size_t(INT32_MAX);
#endif
        forEachSpan(poly, count, [&](int y, int x0, int x1) {
            int32_t u, v;
            startOf(y, x0, &u, &v);
            uint8_t* dst = _target.row(y) + std::size_t(x0) * 4;
            const uint8_t* maskRow = mask ? mask->bits.data() + std::size_t(y) * std::size_t(targetWidth) + x0 : nullptr;
            if (dv == 0 && du >= 0 && du < int32_t(kOne) / 2 && !maskRow) {
                // Magnified along the row: a sample depends only on u to 1/256
                // of a texel, so runs of pixels share one and are filled as one
                // colour. A frame one or two texels wide whose texels agree along
                // each of the two rows read gives one colour for the whole span
                // (the stretched middle of a nine-slice picture).
                int32_t stepU = du;
                const bool narrow = u1 - u0 <= 1;
                if (narrow) {
                    // dv is 0 on this path, so the same two rows serve the whole span.
                    const int iv = v >> 16;
                    const uint8_t* rowA = texels + std::size_t(std::clamp(iv, v0, v1)) * std::size_t(tw) * 4;
                    const uint8_t* rowB = texels + std::size_t(std::clamp(iv + 1, v0, v1)) * std::size_t(tw) * 4;
                    if (std::memcmp(rowA + std::size_t(u0) * 4, rowA + std::size_t(u1) * 4, 4) == 0 &&
                        std::memcmp(rowB + std::size_t(u0) * 4, rowB + std::size_t(u1) * 4, 4) == 0)
                        stepU = 0;
                }
                for (int left = x1 - x0; left > 0;) {
                    int run = left;
                    if (stepU > 0) {
                        // sample() ignores the lowest eight bits of u, so its result can change
                        // only at a multiple of 256. With u = 1000 and stepU = 10 the next one is
                        // 1024, and (24 + 9) / 10 = 3 pixels, at 1000, 1010 and 1020, share a
                        // colour.
                        const int64_t boundary = (int64_t(u >> 8) + 1) << 8;
                        run = int(std::min<int64_t>(left, (boundary - int64_t(u) + stepU - 1) / stepU));
                    }
                    const uint32_t sp = sample(u, v);
                    const uint32_t sa = sp >> 24;
                    if (sa == 255) {
                        for (int i = 0; i < run; ++i) std::memcpy(dst + std::size_t(i) * 4, &sp, 4);
                    } else if (sa != 0) {
                        overRowColour(dst, sp, run);
                    }
                    dst += std::size_t(run) * 4;
                    u += stepU * run;
                    left -= run;
                }
                return;
            }
            int i = 0;
            const int n = x1 - x0;
#ifdef PEBBLIX_RENDER_AVX2
            if (kHasAvx2 && !maskRow && gathered) {
                i = bilinearOverRowAvx2(dst, n, u, v, du, dv, window);
                dst += std::size_t(i) * 4;
                // Moves past the pixels already done, so the loop below finishes the fewer than
                // eight that remain. Unsigned arithmetic wraps as the vector lanes do. Spans with
                // a mask skip this step and run in that loop from the start.
                u = int32_t(uint32_t(u) + uint32_t(du) * uint32_t(i));
                v = int32_t(uint32_t(v) + uint32_t(dv) * uint32_t(i));
            }
#endif
            for (; i < n; ++i, dst += 4, u += du, v += dv) {
                if (maskRow && !maskRow[i]) continue;
                uint32_t sp = sample(u, v);
                const uint32_t sa = sp >> 24;
                if (sa == 0) continue;
                if (sa != 255) {
                    uint32_t dp;
                    std::memcpy(&dp, dst, 4);
                    sp = over(sp, dp);
                }
                std::memcpy(dst, &sp, 4);
            }
        });
        return;
    }

    // Reached by tinted and alpha-only textures, other blend kinds and stencils. The samples go
    // through the scratch row of rasterise(), and no opaque pixels are promised, so even an opaque
    // texture is blended.
    rasterise(poly, count, q.blend, false, [&](int y, int x0, int x1, uint8_t* out) {
        int32_t u, v;
        startOf(y, x0, &u, &v);
        for (int x = x0; x < x1; ++x, out += 4, u += du, v += dv) {
            const uint32_t sp = sample(u, v);
            std::memcpy(out, &sp, 4);
            if (!plain && out[3] != 0) modulate(out);
        }
    });
}

}  // namespace engine
