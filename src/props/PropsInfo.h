// The props catalogue: picture frame names, localised names and introductions.
#pragma once

#include <string>

#include "props/PropsType.h"

class PropsInfo {
public:
    PropsInfo() = delete;

    // The sprite frame of the prop at that size. Small: the bar picture of
    // props 1 to 5, "common-bg2.png" for 0, 6, 7 and 51 to 62. Big: the dialog
    // picture of 1 to 7 and 51 to 62, "common-bg2.png" for 0. Any other value or
    // size gives an empty name.
    static std::string getSpriteName(PropsType type, PropsSize size);
    // The localised name and introduction; empty for 0 and for values that
    // name no prop (no lookup is made for them).
    static std::string getName(PropsType type);
    static std::string getIntro(PropsType type);

    // The localisation key of the name ("PropsAnchor"); empty where there is none.
    static std::string getNameKey(PropsType type);
};
