/*
 * Resolves a picture name to its full path and hands out one shared texture per path, loading it
 * on the first request. A failure is recorded but not remembered, so the next request tries again.
 * Textures made in memory share the same map under the caller's key, where a second registration
 * replaces the first.
 */
#include "engine/nodes/TextureCache.h"

#include "engine/base/MissingContent.h"
#include "engine/nodes/ContentFiles.h"

namespace engine {

TextureCache* TextureCache::getInstance() {
    static TextureCache instance;
    return &instance;
}

Texture2D* TextureCache::addImage(const std::string& file) {
    if (file.empty()) return nullptr;
    const std::string path = contentFullPath(file);
    if (path.empty()) {
        MissingContent::getInstance().record(MissingContent::Kind::TextureFile, file);
        return nullptr;
    }
    auto it = _textures.find(path);
    if (it != _textures.end()) return it->second.get();
    Texture2D* texture = Texture2D::createWithFile(path);
    if (!texture) {
        MissingContent::getInstance().record(MissingContent::Kind::TextureFile, file);
        return nullptr;
    }
    _textures[path] = texture;
    return texture;
}

void TextureCache::addTexture(Texture2D* texture, const std::string& key) {
    if (texture) _textures[key] = texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto it = _textures.find(key);
    // Keys given to addTexture match as they stand; a short name loaded through addImage has to be
    // resolved first.
    if (it == _textures.end()) it = _textures.find(contentFullPath(key));
    return it == _textures.end() ? nullptr : it->second.get();
}

void TextureCache::removeTextureForKey(const std::string& key) { _textures.erase(key); }

void TextureCache::removeAllTextures() { _textures.clear(); }

}  // namespace engine
