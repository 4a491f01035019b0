// The parts of the content that are not pictures: bitmap fonts, sounds,
// animation files and particle files, each written from its manifest lines.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Text.h"

namespace art {

using Options = std::map<std::string, std::string>;

// Splits "key=value" words into options; words without '=' go to `plain`.
Options optionsOf(const std::vector<std::string>& words, std::size_t from, std::vector<std::string>* plain = nullptr);

// A bitmap font in the text .fnt form with its page pictures, covering `chars`.
// Options: size (pixels the glyphs are drawn at), fill, outline=W:C, page.
bool writeFont(const std::string& directory, const std::string& file, const Options& options,
               const std::set<char32_t>& chars, const Typeface& type, std::string& error);

// A short generated tone as NAME.wav and a silent MPEG audio stream of the same
// length as NAME.mp3 (the name the game asks for). Options: shape, freq, dur.
bool writeSound(const std::string& directory, const std::string& name, const Options& options, std::string& error);

// One animation file being described, line by line.
struct AnimDescription {
    std::string file;
    int frames = 1;
    float rate = 24;
    std::string rootName;
    std::vector<std::vector<std::string>> lines;  // sprite / node / key / wave lines
};
// Writes the JSON animation file; `frameNames` receives the sprite frames it uses.
bool writeAnimation(const std::string& directory, const AnimDescription& anim, std::set<std::string>& frameNames,
                    std::string& error);

// A particle property list from a preset and overrides.
bool writeParticle(const std::string& directory, const std::string& file, const std::string& preset,
                   const Options& options, std::string& error);

bool writeText(const std::string& path, const std::string& text);

}  // namespace art
