// Base64 (RFC 4648 alphabet, "=" padding) for the data that property lists and
// tiled maps carry inside their XML text.
#pragma once

#include <string>
#include <string_view>

namespace engine::base64 {

// Decodes the text, skipping the spaces, tabs and line breaks that XML writers
// put between the characters. False for anything else that is not Base64.
bool decode(std::string_view text, std::string& out);

// The Base64 text of the bytes, on one line.
std::string encode(const std::string& bytes);

}  // namespace engine::base64
