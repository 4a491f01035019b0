// Sprite frames by name, filled from texture atlases.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/nodes/SpriteFrame.h"

namespace engine {

class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();

    // Reads a texture-atlas property list (formats 0 to 3) and adds its frames;
    // the picture is the one named in the metadata (textureFileName, or
    // realTextureFileName, beside the list), else the list's name with ".png".
    // Returns false, and records the list as a missing texture file, when the
    // list cannot be read. A missing picture is recorded too, but its frames
    // are still added (with no texture) so that layout does not depend on it.
    bool addSpriteFramesWithFile(const std::string& plist);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // Null, and a recorded miss, for an unknown name.
    SpriteFrame* getSpriteFrameByName(const std::string& name);
    // The same without recording a miss.
    SpriteFrame* findSpriteFrame(const std::string& name) const;
    void removeSpriteFrameByName(const std::string& name);
    // Removes the frames that came from one atlas.
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFrames();

private:
    SpriteFrameCache() = default;
    std::map<std::string, RefPtr<SpriteFrame>> _frames;
    std::map<std::string, std::vector<std::string>> _framesOfFile;
};

}  // namespace engine
