/*
 * Copies at most kEchoLimit bytes of a text and masks control bytes; 100 bytes in give 83 out.
 */
#include "engine/base/Echo.h"

namespace engine {

std::string echoed(std::string_view text) {
    std::string out;
    const std::size_t shown = text.size() > kEchoLimit ? kEchoLimit : text.size();
    out.reserve(shown + 3);
    for (std::size_t i = 0; i < shown; ++i) {
        // Unsigned, because a negative char would test as below 0x20.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out.push_back(c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c));
    }
    if (shown < text.size()) out += "...";
    return out;
}

}  // namespace engine
