// Locale-independent conversions between numbers and text, with the interface
// of <charconv>. Integers go straight to the standard library. Floating-point
// numbers use the standard library's conversions where it has them and, where
// it has not (the WebAssembly toolchain's C++ library), the C library's strtod
// and snprintf in the "C" locale, shaped to give the same results: no leading
// white space or '+', no hexadecimal form, the value untouched when out of
// range, and the shortest text that reads back as the same number.
#pragma once

#include <charconv>
#include <system_error>
#include <type_traits>

namespace engine {

namespace charconv_fallback {
std::from_chars_result fromChars(const char* first, const char* last, double& value,
                                 std::chars_format format = std::chars_format::general);
std::from_chars_result fromChars(const char* first, const char* last, float& value,
                                 std::chars_format format = std::chars_format::general);
// Shortest round trip: the shorter of the fixed and the scientific form (fixed on a tie).
std::to_chars_result toChars(char* first, char* last, double value);
std::to_chars_result toChars(char* first, char* last, float value);
std::to_chars_result toChars(char* first, char* last, double value, std::chars_format format, int precision);
}  // namespace charconv_fallback

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
inline constexpr bool kStandardFloatCharConv = true;
#else
inline constexpr bool kStandardFloatCharConv = false;
#endif

template <class T>
std::from_chars_result fromChars(const char* first, const char* last, T& value) {
    if constexpr (std::is_integral_v<T>) {
        return std::from_chars(first, last, value);
    } else if constexpr (kStandardFloatCharConv) {
        return std::from_chars(first, last, value);
    } else {
        return charconv_fallback::fromChars(first, last, value);
    }
}

template <class T>
std::from_chars_result fromChars(const char* first, const char* last, T& value, std::chars_format format) {
    if constexpr (kStandardFloatCharConv) {
        return std::from_chars(first, last, value, format);
    } else {
        return charconv_fallback::fromChars(first, last, value, format);
    }
}

template <class T>
std::to_chars_result toChars(char* first, char* last, T value) {
    if constexpr (std::is_integral_v<T>) {
        return std::to_chars(first, last, value);
    } else if constexpr (kStandardFloatCharConv) {
        return std::to_chars(first, last, value);
    } else {
        return charconv_fallback::toChars(first, last, value);
    }
}

inline std::to_chars_result toChars(char* first, char* last, double value, std::chars_format format,
                                    int precision) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    return std::to_chars(first, last, value, format, precision);
#else
    return charconv_fallback::toChars(first, last, value, format, precision);
#endif
}

}  // namespace engine
