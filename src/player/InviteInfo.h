// One invited friend as the server reports it. Copied by value.
#pragma once

#include <string>

struct InviteInfo {
    std::string nickname;
    std::string avatarUrl;
    // Money this friend brought (0 for a friend still waiting).
    float amount = 0.f;
    // From the paid list; false for the waiting list.
    bool active = false;
};
