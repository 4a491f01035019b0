// Words from outside (an argument, a script word, a key from a file) as they
// are echoed in a message: control characters shown as '?', and cut to 80
// characters with "..." after, so a bad input never floods or garbles a line.
#pragma once

#include <string>
#include <string_view>

namespace engine {

inline constexpr std::size_t kEchoLimit = 80;

std::string echoed(std::string_view text);

}  // namespace engine
