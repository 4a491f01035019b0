// Tiled maps read from TMX text as the Tiled editor writes it (orthogonal,
// finite maps): map size and tile size, typed map properties, embedded and
// external (.tsx) tilesets with their tile properties, tile layers (XML, CSV
// or Base64 data, uncompressed, zlib or gzip) and object groups.
//
// Property values are typed as Tiled declares them: int -> INTEGER,
// float -> DOUBLE, bool -> BOOLEAN, object -> INTEGER, class -> MAP of its
// members, anything else (string, color, file) -> STRING.
//
// Loading never throws: a map that is not well-formed, holds a bad number,
// or names a tileset file that cannot be found or read gives nullptr and a
// message.
//
// An external tileset is read once and shared by the maps that name it, for
// as long as its file stays as it was (same file, size and modification time).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/base/Value.h"
#include "engine/tiled/TMXObjectGroup.h"

namespace engine {

// The top four bits of a gid carry flips (horizontal, vertical, diagonal) and
// the hexagonal 120-degree rotation; the rest is the tile's global id.
inline constexpr uint32_t kTMXTileFlagsMask = 0xF0000000u;
inline constexpr uint32_t kTMXTileIdMask = 0x0FFFFFFFu;

struct TMXTilesetInfo {
    std::string name;
    std::string source;  // the .tsx file as named by the map; empty when embedded
    uint32_t firstGid = 0;
    Size tileSize;
    uint32_t tileCount = 0;
    std::string imageSource;
    ValueMap properties;
    // By local tile id; shared by the maps that read the same tileset file.
    std::shared_ptr<const std::unordered_map<uint32_t, ValueMap>> tileProperties;
};

struct TMXLayerInfo {
    std::string name;
    int width = 0;
    int height = 0;
    bool visible = true;
    float opacity = 1.f;
    ValueMap properties;
    std::vector<uint32_t> gids;  // row by row from the top row, flip bits kept

    // The gid at a tile position (x to the right, y down from the top row, as
    // in the file); 0 outside the layer.
    uint32_t getTileGIDAt(int x, int y) const;
};

class TMXTiledMap : public Ref {
public:
    // From TMX text. `resourcePath` is the folder of the map, against which
    // external tilesets are resolved first; the search paths come next.
    static TMXTiledMap* createWithXML(const std::string& tmxText, const std::string& resourcePath = "",
                                      std::string* error = nullptr);
    // From a file found through the search paths.
    static TMXTiledMap* create(const std::string& tmxFile, std::string* error = nullptr);

    Size getMapSize() const { return _mapSize; }    // in tiles
    Size getTileSize() const { return _tileSize; }  // in map units
    const std::string& getOrientation() const { return _orientation; }

    const ValueMap& getProperties() const { return _properties; }
    // The named map property; the null value when the map has none.
    Value getProperty(const std::string& name) const;

    // The properties of the tile with this gid (flip bits ignored) as a MAP
    // value; the null value when the tile has none.
    Value getPropertiesForGID(uint32_t gid) const;
    // The same without a copy; null when the tile has none.
    const ValueMap* findPropertiesForGID(uint32_t gid) const;

    const std::vector<TMXTilesetInfo>& getTilesets() const { return _tilesets; }
    const std::vector<TMXLayerInfo>& getLayers() const { return _layers; }
    const TMXLayerInfo* getLayer(const std::string& name) const;

    // The first object group of that name, or nullptr.
    TMXObjectGroup* getObjectGroup(const std::string& name) const;
    const std::vector<RefPtr<TMXObjectGroup>>& getObjectGroups() const { return _objectGroups; }

private:
    friend class TMXParser;
    TMXTiledMap() = default;
    bool init(const std::string& tmxText, const std::string& resourcePath, std::string* error);

    Size _mapSize;
    Size _tileSize;
    std::string _orientation;
    ValueMap _properties;
    std::vector<TMXTilesetInfo> _tilesets;  // ascending firstGid
    std::vector<TMXLayerInfo> _layers;
    std::vector<RefPtr<TMXObjectGroup>> _objectGroups;
};

}  // namespace engine
