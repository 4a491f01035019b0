// Shared textures keyed by their full path.
#pragma once

#include <map>
#include <string>

#include "engine/base/Ref.h"
#include "engine/nodes/Texture2D.h"

namespace engine {

class TextureCache {
public:
    static TextureCache* getInstance();

    // The texture of a picture file, loaded once. Records a miss and returns
    // null when the file cannot be found or read.
    Texture2D* addImage(const std::string& file);
    // Registers a texture made in memory under a key of the caller's choosing.
    void addTexture(Texture2D* texture, const std::string& key);
    Texture2D* getTextureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();

private:
    TextureCache() = default;
    std::map<std::string, RefPtr<Texture2D>> _textures;
};

}  // namespace engine
