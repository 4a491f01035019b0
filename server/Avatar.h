// The pictures behind the avatar links the server hands out: a round head and
// shoulders on a coloured ground, drawn from a seed so a link always shows the
// same picture.
#pragma once

#include <cstdint>
#include <string>

namespace gameserver {

constexpr int kAvatarSize = 128;

// A kAvatarSize x kAvatarSize PNG picture.
std::string avatarPng(uint64_t seed);

}  // namespace gameserver
