// How a drawn node's pixels combine with what is already drawn.
#pragma once

namespace engine {

// Pairs the factors that scale the new pixel and the one already there. By default, a
// premultiplied colour of 0.5 with alpha 0.5 over 1.0 gives 0.5 + 1.0 * (1 - 0.5) = 1.0.
struct BlendFunc {
    enum class Factor { Zero, One, SrcAlpha, OneMinusSrcAlpha, DstColor, OneMinusSrcColor };
    Factor src = Factor::One;
    Factor dst = Factor::OneMinusSrcAlpha;

    constexpr bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }

    // Only declared here: the struct is incomplete until its closing brace, so constants of its
    // own type are defined after it.
    static const BlendFunc ALPHA_PREMULTIPLIED, ALPHA_NON_PREMULTIPLIED, ADDITIVE;
};
inline constexpr BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{BlendFunc::Factor::One, BlendFunc::Factor::OneMinusSrcAlpha};
inline constexpr BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{BlendFunc::Factor::SrcAlpha,
                                                              BlendFunc::Factor::OneMinusSrcAlpha};
inline constexpr BlendFunc BlendFunc::ADDITIVE{BlendFunc::Factor::SrcAlpha, BlendFunc::Factor::One};

}  // namespace engine
