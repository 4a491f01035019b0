// Text between UTF-8 (the module's strings) and UTF-16 (Java's strings).
//
// Every Unicode text converts both ways unchanged, characters outside the basic
// plane as surrogate pairs. Bytes that are not well-formed UTF-8 (a stray
// continuation byte, a cut-off sequence, an overlong form, a surrogate or a
// value past U+10FFFF) and unpaired surrogates each become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace VeskoLibrary {

std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

}  // namespace VeskoLibrary
