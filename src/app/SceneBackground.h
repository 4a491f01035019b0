// The full-screen picture behind the loading and menu scenes.
#pragma once

#include <string>

namespace engine {
class Node;
class Sprite;
}  // namespace engine

// Adds the picture file to the scene, centred on the visible area and scaled
// to cover it: by width when the picture is relatively narrower than the
// visible area, else by height. Null when the picture cannot be made.
engine::Sprite* addCoverBackground(engine::Node* scene, const std::string& file);
