/*
 * Reads a Tiled map document into a TMXTiledMap and answers lookups on the result. create finds
 * the file and passes its text and folder to createWithXML, whose init runs a TMXParser over the
 * XML. The parser checks the map's size first, then walks the child elements and appends tilesets,
 * layers and object groups straight into the map, so a failed read leaves it partly filled and
 * createWithXML deletes it. A read step that meets a fault returns false, with the message kept in
 * _error. External tilesets go through a process-wide cache guarded by a mutex.
 */
#include "engine/tiled/TMXTiledMap.h"

#include <tinyxml2.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/platform/Base64.h"
#include "engine/platform/FileUtils.h"

namespace engine {

using tinyxml2::XMLElement;

// Tiles are stored row after row: in a layer 10 wide, (3, 2) is index 2 * 10 + 3 = 23. A position
// outside the layer gives 0, the same as an empty tile, so callers can probe neighbours without
// checking bounds; the last test covers an info whose gids are fewer than its size promises.
uint32_t TMXLayerInfo::getTileGIDAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
    return i < gids.size() ? gids[i] : 0;
}

// Reads one map document into a TMXTiledMap; the first fault ends the read
// with a message naming the element.
class TMXParser {
public:
    // Bounds that keep a small file from asking for much memory: tiles of the
    // map, and tiles of all its layers together.
    static constexpr long long kMaxMapTiles = 1LL << 20;
    // A map at the full 2^20 tiles can have four layers of its own size; a fifth is refused.
    static constexpr long long kMaxLayerTiles = 1LL << 22;

    TMXParser(TMXTiledMap& map, std::string resourcePath) : _map(map), _resourcePath(std::move(resourcePath)) {}

    bool parse(const std::string& text);
    const std::string& error() const { return _error; }

private:
    // Returns false in every case so that callers can write "return fail(...)". Only the first
    // message is kept, which leaves the innermost and most exact one when callers up the chain
    // fail too.
    bool fail(std::string message) {
        if (_error.empty()) _error = std::move(message);
        return false;
    }
    // Adds where the fault sits (an external tileset file) to the message.
    bool failIn(const std::string& where) {
        _error += where;
        return false;
    }

    bool readInt(const XMLElement* e, const char* attr, long long& out, bool required);
    bool readFloat(const XMLElement* e, const char* attr, float& out, bool required);
    bool readInt(const XMLElement* e, const tinyxml2::XMLAttribute* a, long long& out);
    bool readFloat(const XMLElement* e, const tinyxml2::XMLAttribute* a, float& out);
    bool readProperties(const XMLElement* owner, ValueMap& out, int depth = 0);
    bool readTileset(const XMLElement* e);
    bool readTilesetBody(const XMLElement* e, TMXTilesetInfo& info, const std::string& where);
    bool readLayer(const XMLElement* e);
    bool readObjectGroup(const XMLElement* e);
    bool readContainer(const XMLElement* parent, int depth);

    // Filled in place while reading, not swapped in at the end, so its contents count only after
    // parse has returned true.
    TMXTiledMap& _map;
    // Either empty or ending in '/', as init makes it; readTileset joins file names to it
    // directly.
    std::string _resourcePath;
    std::string _error;
    // Running total over the layers read so far, those inside groups included; checked against
    // kMaxLayerTiles.
    long long _layerTiles = 0;
};

namespace {

// Accepts the text only if the number uses up all of it: "12" passes, while "12px", "" and a value
// too big for the type fail. The leading '+' is removed by hand because from_chars does not take
// one.
bool parseWhole(std::string_view t, long long& out) {
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    auto res = std::from_chars(t.data(), t.data() + t.size(), out);
    return !t.empty() && res.ec == std::errc() && res.ptr == t.data() + t.size();
}

// Same rule for fractions and exponents. from_chars ignores the locale, so "0.5" reads the same on
// a system that writes decimals with a comma.
bool parseWhole(std::string_view t, double& out) {
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    auto res = std::from_chars(t.data(), t.data() + t.size(), out, std::chars_format::general);
    return !t.empty() && res.ec == std::errc() && res.ptr == t.data() + t.size();
}

// The result points into the caller's text and copies nothing, so that text must outlive it. A
// null pointer gives an empty view, which parseWhole then refuses.
std::string_view trimmed(const char* s) {
    std::string_view v = s ? s : "";
    while (!v.empty() && std::strchr(" \t\r\n", v.front())) v.remove_prefix(1);
    while (!v.empty() && std::strchr(" \t\r\n", v.back())) v.remove_suffix(1);
    return v;
}

// Keeps the slash, so a file name can be appended as is: "maps/a.tmx" gives "maps/", and "a.tmx"
// gives an empty string.
std::string folderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Unpacks zlib or gzip data, but never past `limit` bytes: data that would
// unpack to more is refused as soon as it gets there.
bool inflateAll(const std::string& in, std::string& out, std::size_t limit) {
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return false;  // zlib or gzip header
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    char buf[16384];
    int rc = Z_OK;
    // Each turn unpacks at most one buffer. Input that stops before the end of the stream makes
    // inflate report Z_BUF_ERROR once it can get no further, so cut-off data leaves the loop and
    // fails instead of spinning.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        const std::size_t produced = sizeof buf - zs.avail_out;
        // Tested before the append, so out never grows past the limit. Setting rc makes the final
        // return false while inflateEnd still frees the stream.
        if (out.size() + produced > limit) {
            rc = Z_BUF_ERROR;
            break;
        }
        out.append(buf, produced);
    }
    inflateEnd(&zs);
    return rc == Z_STREAM_END;
}

std::string describe(const XMLElement* e) {
    std::string s = std::string("<") + e->Name();
    if (const char* name = e->Attribute("name")) s += std::string(" name=\"") + name + "\"";
    if (e->GetLineNum() > 0) s += "> (line " + std::to_string(e->GetLineNum()) + ")";
    else s += ">";
    return s;
}

}  // namespace

// A missing optional attribute leaves out untouched and counts as success, so callers set their
// default before the call. A present but malformed one is a fault even when it is optional.
bool TMXParser::readInt(const XMLElement* e, const char* attr, long long& out, bool required) {
    const char* raw = e->Attribute(attr);
    if (!raw) return required ? fail(describe(e) + ": missing attribute '" + attr + "'") : true;
    if (!parseWhole(trimmed(raw), out))
        return fail(describe(e) + ": bad number '" + raw + "' for '" + attr + "'");
    return true;
}

// For loops that already hold the attribute, which saves looking it up by name again; there is no
// missing case here.
bool TMXParser::readInt(const XMLElement* e, const tinyxml2::XMLAttribute* a, long long& out) {
    if (!parseWhole(trimmed(a->Value()), out))
        return fail(describe(e) + ": bad number '" + a->Value() + "' for '" + a->Name() + "'");
    return true;
}

// Parses as double and narrows afterwards, as the by-name version does, so both give the same
// float for the same text.
bool TMXParser::readFloat(const XMLElement* e, const tinyxml2::XMLAttribute* a, float& out) {
    double d = 0.0;
    if (!parseWhole(trimmed(a->Value()), d))
        return fail(describe(e) + ": bad number '" + a->Value() + "' for '" + a->Name() + "'");
    out = static_cast<float>(d);
    return true;
}

bool TMXParser::readFloat(const XMLElement* e, const char* attr, float& out, bool required) {
    const char* raw = e->Attribute(attr);
    if (!raw) return required ? fail(describe(e) + ": missing attribute '" + attr + "'") : true;
    double d = 0.0;
    if (!parseWhole(trimmed(raw), d)) return fail(describe(e) + ": bad number '" + raw + "' for '" + attr + "'");
    out = static_cast<float>(d);
    return true;
}

// Reads the <properties> child of any element into out, converting each value by its declared
// type. No such child is a success that adds nothing. A "class" property calls this again on
// itself and stores its members as a nested map; depth counts those levels and stops the recursion
// before a deeply nested file can exhaust the stack.
bool TMXParser::readProperties(const XMLElement* owner, ValueMap& out, int depth) {
    if (depth > 16) return fail(describe(owner) + ": properties nested too deeply");
    const XMLElement* props = owner->FirstChildElement("properties");
    if (!props) return true;
    for (const XMLElement* p = props->FirstChildElement("property"); p; p = p->NextSiblingElement("property")) {
        const char* name = p->Attribute("name");
        if (!name) return fail(describe(p) + ": property without a name");
        const char* typeAttr = p->Attribute("type");
        std::string type = typeAttr ? typeAttr : "string";
        // A multi-line string keeps its value as the element's text.
        const char* raw = p->Attribute("value");
        std::string text = raw ? raw : (p->GetText() ? p->GetText() : "");
        Value v;
        if (type == "int" || type == "object") {
            // Read as 64 bits and then checked against the int range, so 3000000000 is reported as
            // bad instead of wrapping to a negative number.
            long long n = 0;
            if (!parseWhole(trimmed(text.c_str()), n) || n < INT32_MIN || n > INT32_MAX)
                return fail(describe(p) + ": bad int '" + text + "'");
            v = Value(static_cast<int>(n));
        } else if (type == "float") {
            double d = 0.0;
            if (!parseWhole(trimmed(text.c_str()), d)) return fail(describe(p) + ": bad float '" + text + "'");
            v = Value(d);
        } else if (type == "bool") {
            if (text == "true" || text == "1") v = Value(true);
            else if (text == "false" || text == "0") v = Value(false);
            else return fail(describe(p) + ": bad bool '" + text + "'");
        } else if (type == "class") {
            ValueMap members;
            if (!readProperties(p, members, depth + 1)) return false;
            v = Value(std::move(members));
        } else {
            // Types without a branch of their own, such as colours and file names, stay as their
            // text.
            v = Value(std::move(text));
        }
        // A name that occurs twice keeps the later value.
        out[name] = std::move(v);
    }
    return true;
}

// Shared by tilesets written inside the map and those in their own file. where is empty for the
// first kind and names the file for the second, so that a line number in a message is not taken
// for one of the map.
bool TMXParser::readTilesetBody(const XMLElement* e, TMXTilesetInfo& info, const std::string& where) {
    if (const char* name = e->Attribute("name")) info.name = name;
    long long count = 0;
    // The map's tile size stands in when the tileset gives none. The result thus depends on the
    // map as well as the file, which is why the cache compares the map's tile size too.
    info.tileSize = _map._tileSize;
    if (!readFloat(e, "tilewidth", info.tileSize.width, false) ||
        !readFloat(e, "tileheight", info.tileSize.height, false) || !readInt(e, "tilecount", count, false))
        return failIn(where);
    if (count < 0) return fail(describe(e) + ": negative tile count" + where);
    info.tileCount = static_cast<uint32_t>(count);
    if (const XMLElement* image = e->FirstChildElement("image"))
        if (const char* src = image->Attribute("source")) info.imageSource = src;
    if (!readProperties(e, info.properties)) return failIn(where);
    // Built as a shared table so that copies of the info, in the cache and in the maps, can refer
    // to one set of tile properties.
    auto tiles = std::make_shared<std::unordered_map<uint32_t, ValueMap>>();
    for (const XMLElement* t = e->FirstChildElement("tile"); t; t = t->NextSiblingElement("tile")) {
        long long id = 0;
        if (!readInt(t, "id", id, true)) return failIn(where);
        if (id < 0 || id > static_cast<long long>(kTMXTileIdMask))
            return fail(describe(t) + ": tile id out of range" + where);
        ValueMap props;
        if (!readProperties(t, props)) return failIn(where);
        // Tiles without properties get no entry, so findPropertiesForGID returns null for them and
        // not an empty map.
        if (!props.empty()) (*tiles)[static_cast<uint32_t>(id)] = std::move(props);
    }
    info.tileProperties = std::move(tiles);
    return true;
}

namespace {

// External tilesets as read, by their full path. An entry serves while the
// file is as it was and the map has the tile size the tileset falls back on.
struct CachedTileset {
    FileStamp stamp;
    Size mapTileSize;
    TMXTilesetInfo info;  // without firstGid and source
};

class TilesetCache {
public:
    // Made on first use and shared by all maps read in the process, hence the lock in find and
    // store.
    static TilesetCache& instance() {
        static TilesetCache cache;
        return cache;
    }
    bool find(const std::string& path, const FileStamp& stamp, const Size& mapTileSize, TMXTilesetInfo& out) {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _entries.find(path);
        if (it == _entries.end() || !stamp.stillAsReadUnder(it->second.stamp) || !(it->second.mapTileSize == mapTileSize))
            return false;
        // These two belong to the map's reference to the tileset, not to the tileset file. The
        // caller has set them already, so they are put aside while the cached info overwrites the
        // rest.
        const uint32_t firstGid = out.firstGid;
        std::string source = std::move(out.source);
        out = it->second.info;
        out.firstGid = firstGid;
        out.source = std::move(source);
        return true;
    }
    void store(const std::string& path, const FileStamp& stamp, const Size& mapTileSize, const TMXTilesetInfo& info) {
        std::lock_guard<std::mutex> lock(_mutex);
        // Tests and tools make many short-lived tilesets; the shipped one stays.
        if (_entries.size() >= kLimit) _entries.clear();
        CachedTileset& entry = _entries[path];
        entry.stamp = stamp;
        entry.mapTileSize = mapTileSize;
        entry.info = info;
        // Cleared so that an entry carries nothing of the map that happened to store it; another
        // map may place the same file at a different firstGid.
        entry.info.firstGid = 0;
        entry.info.source.clear();
    }

private:
    // When this many entries are held, the next store empties the table first, which bounds the
    // memory without tracking which entry was used last.
    static constexpr std::size_t kLimit = 16;
    std::mutex _mutex;
    std::unordered_map<std::string, CachedTileset> _entries;
};

}  // namespace

// A tileset without a source attribute is read from the element itself. Otherwise the file is
// located and stamped, then taken from the cache or parsed and stored there. In both cases
// firstGid comes from the map's element, since the same file can start at a different number in
// each map.
bool TMXParser::readTileset(const XMLElement* e) {
    TMXTilesetInfo info;
    long long firstGid = 0;
    if (!readInt(e, "firstgid", firstGid, true)) return false;
    // 0 is excluded because a gid of 0 means no tile.
    if (firstGid < 1 || firstGid > static_cast<long long>(kTMXTileIdMask))
        return fail(describe(e) + ": firstgid out of range");
    info.firstGid = static_cast<uint32_t>(firstGid);

    const char* source = e->Attribute("source");
    if (!source) {
        if (!readTilesetBody(e, info, "")) return false;
        _map._tilesets.push_back(std::move(info));
        return true;
    }

    info.source = source;
    FileUtils* fu = FileUtils::getInstance();
    std::string path;
    // An absolute source is tried as it stands, then the source inside the map's folder, then the
    // plain name through the search paths; the first hit wins. A file beside the map therefore
    // takes precedence over one of the same name elsewhere.
    if (!info.source.empty() && info.source[0] == '/') path = fu->fullPathForFilename(info.source);
    if (path.empty() && !_resourcePath.empty()) path = fu->fullPathForFilename(_resourcePath + info.source);
    if (path.empty()) path = fu->fullPathForFilename(info.source);
    FileStamp stamp;
    // The stamp is taken before the text is read. If the file changes in between, the entry is
    // stored under the older stamp and not under one that vouches for content never read.
    if (!FileUtils::getFileStamp(path, stamp))
        return fail(describe(e) + ": tileset file '" + info.source + "' not found" +
                    (_resourcePath.empty() ? "" : " in " + _resourcePath) + " nor in the search paths");
    if (TilesetCache::instance().find(path, stamp, _map._tileSize, info)) {
        _map._tilesets.push_back(std::move(info));
        return true;
    }
    std::string text = fu->getStringFromFile(path);
    tinyxml2::XMLDocument doc;
    if (text.empty() || doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
        return fail("tileset file '" + info.source + "' is not valid XML" +
                    (doc.ErrorStr() ? std::string(": ") + doc.ErrorStr() : std::string()));
    const XMLElement* root = doc.RootElement();
    if (!root || std::strcmp(root->Name(), "tileset") != 0)
        return fail("tileset file '" + info.source + "' has no <tileset>");
    if (!readTilesetBody(root, info, " in '" + info.source + "'")) return false;
    // Must come before the push below, which moves info away and would leave nothing to store.
    TilesetCache::instance().store(path, stamp, _map._tileSize, info);
    _map._tilesets.push_back(std::move(info));
    return true;
}

// Checks the size, then decodes the tiles from one of three forms: <tile> elements, CSV text, or
// Base64 with optional zlib or gzip packing. All end up as 32-bit gids with their flip bits, and
// the count must match the size exactly. The layer joins the map only after that.
bool TMXParser::readLayer(const XMLElement* e) {
    TMXLayerInfo layer;
    if (const char* name = e->Attribute("name")) layer.name = name;
    long long w = 0, h = 0, visible = 1;
    if (!readInt(e, "width", w, true) || !readInt(e, "height", h, true) || !readInt(e, "visible", visible, false) ||
        !readFloat(e, "opacity", layer.opacity, false))
        return false;
    // Holding each side to the map's bounds also keeps w * h below within the map's tile limit, so
    // the product cannot overflow.
    if (w < 0 || h < 0 || w > _map._mapSize.width || h > _map._mapSize.height)
        return fail(describe(e) + ": bad layer size " + std::to_string(w) + " x " + std::to_string(h) +
                    " (the map is " + std::to_string(static_cast<long long>(_map._mapSize.width)) + " x " +
                    std::to_string(static_cast<long long>(_map._mapSize.height)) + ")");
    // Counted before any tile storage is reserved, so a file that declares too many tiles fails
    // without the memory being asked for.
    _layerTiles += w * h;
    if (_layerTiles > kMaxLayerTiles)
        return fail(describe(e) + ": the layers hold more than " + std::to_string(kMaxLayerTiles) + " tiles");
    layer.width = static_cast<int>(w);
    layer.height = static_cast<int>(h);
    layer.visible = visible != 0;
    if (!readProperties(e, layer.properties)) return false;

    const size_t expected = static_cast<size_t>(w * h);
    const XMLElement* data = e->FirstChildElement("data");
    if (!data) return fail(describe(e) + ": layer without <data>");
    if (data->FirstChildElement("chunk")) return fail(describe(e) + ": infinite maps are not supported");
    const std::string encoding = data->Attribute("encoding") ? data->Attribute("encoding") : "";
    const std::string compression = data->Attribute("compression") ? data->Attribute("compression") : "";
    layer.gids.reserve(expected);
    if (encoding.empty()) {
        for (const XMLElement* t = data->FirstChildElement("tile"); t; t = t->NextSiblingElement("tile")) {
            long long gid = 0;
            // A <tile> without a gid keeps the 0 set above and counts as an empty cell.
            if (!readInt(t, "gid", gid, false)) return false;
            if (gid < 0 || gid > 0xFFFFFFFFLL) return fail(describe(t) + ": gid out of range");
            layer.gids.push_back(static_cast<uint32_t>(gid));
        }
    } else if (encoding == "csv") {
        std::string_view text = data->GetText() ? data->GetText() : "";
        size_t pos = 0;
        // The <= lets a text that ends in a comma, or an empty one, through one last time with an
        // empty cell, which the next checks judge.
        while (pos <= text.size()) {
            size_t comma = text.find(',', pos);
            // Copied because trimmed needs a null-terminated string; cell points into this copy,
            // which lives until the end of the turn.
            std::string item(text.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
            std::string_view cell = trimmed(item.c_str());
            // For "1,2,\n" the third cell is blank with no comma after it, so reading stops with
            // two tiles. A blank cell in the middle, as in "1,,2", does not match and fails as a
            // bad tile, and so does wholly empty data.
            if (cell.empty() && comma == std::string_view::npos && !layer.gids.empty()) break;  // trailing comma
            long long gid = 0;
            if (!parseWhole(cell, gid) || gid < 0 || gid > 0xFFFFFFFFLL)
                return fail(describe(e) + ": bad tile '" + std::string(cell) + "' in CSV data");
            layer.gids.push_back(static_cast<uint32_t>(gid));
            if (comma == std::string_view::npos) break;
            pos = comma + 1;
        }
    } else if (encoding == "base64") {
        std::string bytes;
        if (!base64::decode(data->GetText() ? data->GetText() : "", bytes))
            return fail(describe(e) + ": bad Base64 data");
        if (compression == "zlib" || compression == "gzip") {
            std::string raw;
            // A tile takes four bytes, so a 10 x 10 layer may unpack to 400 bytes and no more.
            // Data that unpacks to less passes here and is caught by the count check at the end.
            if (!inflateAll(bytes, raw, expected * 4)) {
                return fail(describe(e) + ": damaged " + compression + " data, or more than the " +
                            std::to_string(w) + " x " + std::to_string(h) + " tiles of the layer");
            }
            bytes.swap(raw);
        } else if (!compression.empty()) {
            return fail(describe(e) + ": unsupported compression '" + compression + "'");
        }
        if (bytes.size() % 4 != 0) return fail(describe(e) + ": tile data is not a whole number of tiles");
        for (size_t i = 0; i < bytes.size(); i += 4) {
            auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + k])); };
            // The bytes are little-endian and are put together by shifts, so the host's byte order
            // does not matter: 01 00 00 80 becomes 0x80000001. The cast through unsigned char in b
            // keeps a byte such as 0x80 from being sign-extended into the higher bits.
            layer.gids.push_back(b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24));
        }
    } else {
        return fail(describe(e) + ": unsupported encoding '" + encoding + "'");
    }
    // The one count check for all three encodings; it secures the rule that gids holds width *
    // height entries.
    if (layer.gids.size() != expected)
        return fail(describe(e) + ": " + std::to_string(layer.gids.size()) + " tiles for a " + std::to_string(w) +
                    " x " + std::to_string(h) + " layer");
    _map._layers.push_back(std::move(layer));
    return true;
}

// Turns each <object> into a TMXObject with y measured from the bottom of the map. It needs the
// map and tile sizes, so parse must have set them before.
bool TMXParser::readObjectGroup(const XMLElement* e) {
    TMXObjectGroup* group = TMXObjectGroup::create(e->Attribute("name") ? e->Attribute("name") : "");
    // Holds the group for the length of this function, independently of its autorelease.
    RefPtr<TMXObjectGroup> keep(group);
    if (!readProperties(e, group->properties())) return false;
    const float mapPixelHeight = _map._mapSize.height * _map._tileSize.height;
    for (const XMLElement* o = e->FirstChildElement("object"); o; o = o->NextSiblingElement("object")) {
        TMXObject object;
        long long id = 0, gid = 0, visible = 1;
        const char* type = nullptr;
        const char* className = nullptr;
        // One pass over the attributes; the first bad one ends the read.
        for (const tinyxml2::XMLAttribute* a = o->FirstAttribute(); a; a = a->Next()) {
            const char* name = a->Name();
            bool ok = true;
            // Choosing by first letter leaves at most two string comparisons per attribute, which
            // matters for groups with many objects. Attributes not listed are ignored.
            switch (name[0]) {
                case 'i': if (std::strcmp(name, "id") == 0) ok = readInt(o, a, id); break;
                case 'g': if (std::strcmp(name, "gid") == 0) { object.hasGid = true; ok = readInt(o, a, gid); } break;
                case 'v': if (std::strcmp(name, "visible") == 0) ok = readInt(o, a, visible); break;
                case 'x': if (name[1] == '\0') ok = readFloat(o, a, object.x); break;
                case 'y': if (name[1] == '\0') ok = readFloat(o, a, object.y); break;
                case 'w': if (std::strcmp(name, "width") == 0) ok = readFloat(o, a, object.width); break;
                case 'h': if (std::strcmp(name, "height") == 0) ok = readFloat(o, a, object.height); break;
                case 'r': if (std::strcmp(name, "rotation") == 0) ok = readFloat(o, a, object.rotation); break;
                case 'n': if (std::strcmp(name, "name") == 0) object.name = a->Value(); break;
                case 't':
                    if (std::strcmp(name, "type") == 0) type = a->Value();
                    else if (std::strcmp(name, "template") == 0)
                        return fail(describe(o) + ": object templates are not supported");
                    break;
                case 'c': if (std::strcmp(name, "class") == 0) className = a->Value(); break;
                default: break;
            }
            if (!ok) return false;
        }
        // Checked after the loop and only for tile objects; the value must fit the 32 bits it is
        // stored in.
        if (object.hasGid && (gid < 0 || gid > 0xFFFFFFFFLL)) return fail(describe(o) + ": gid out of range");
        if (!readProperties(o, object.properties)) return false;
        object.id = static_cast<int>(id);
        // Both spellings are collected first and settled here, so "type" wins over "class"
        // whichever comes first in the file.
        if (type == nullptr) type = className;
        if (type != nullptr) object.type = type;
        // Tiled measures y down from the top; a tile object's y is its bottom edge.
        object.y = object.hasGid ? mapPixelHeight - object.y : mapPixelHeight - object.y - object.height;
        object.visible = visible != 0;
        object.gid = static_cast<uint32_t>(gid);
        group->addObject(std::move(object));
    }
    // Reached only when every object was read, so the map never holds a half-read group.
    _map._objectGroups.push_back(keep);
    return true;
}

// Walks the children in document order and calls itself for <group>. Layers and object groups
// inside groups land in the same flat lists as the top-level ones. Unknown elements are skipped,
// and depth bounds the recursion.
bool TMXParser::readContainer(const XMLElement* parent, int depth) {
    if (depth > 32) return fail(describe(parent) + ": groups nested too deeply");
    for (const XMLElement* c = parent->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const char* name = c->Name();
        bool ok = true;
        // Tilesets are read only directly under <map>, not inside groups.
        if (std::strcmp(name, "tileset") == 0 && depth == 0) ok = readTileset(c);
        else if (std::strcmp(name, "layer") == 0) ok = readLayer(c);
        else if (std::strcmp(name, "objectgroup") == 0) ok = readObjectGroup(c);
        else if (std::strcmp(name, "group") == 0) ok = readContainer(c, depth + 1);
        if (!ok) return false;
    }
    return true;
}

bool TMXParser::parse(const std::string& text) {
    tinyxml2::XMLDocument doc;
    if (text.empty()) return fail("empty map text");
    if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
        return fail("line " + std::to_string(doc.ErrorLineNum()) + ": the map is not well-formed XML (" +
                    doc.ErrorName() + ")");
    const XMLElement* root = doc.RootElement();
    if (!root || std::strcmp(root->Name(), "map") != 0) return fail("document has no <map>");
    long long w = 0, h = 0, infinite = 0;
    float tw = 0.f, th = 0.f;
    if (!readInt(root, "width", w, true) || !readInt(root, "height", h, true) ||
        !readFloat(root, "tilewidth", tw, true) || !readFloat(root, "tileheight", th, true) ||
        !readInt(root, "infinite", infinite, false))
        return false;
    if (infinite != 0) return fail("infinite maps are not supported");
    // Each side is tested before the product, so w * h stays far below the 64-bit limit. A map of
    // 1024 x 1024 just fits.
    if (w <= 0 || h <= 0 || w > kMaxMapTiles || h > kMaxMapTiles || w * h > kMaxMapTiles)
        return fail(std::string("<map>: bad map size ") + root->Attribute("width") + " x " + root->Attribute("height"));
    // Written as a negation so that NaN, which from_chars can read from text, is refused too:
    // every comparison with NaN is false.
    if (!(tw > 0.f) || !(th > 0.f)) return fail("<map>: bad tile size");
    // Has to be set before readContainer: layers are checked against the map size, tilesets fall
    // back on the tile size, and objects need both to turn their y around.
    _map._mapSize = Size(static_cast<float>(w), static_cast<float>(h));
    _map._tileSize = Size(tw, th);
    _map._orientation = root->Attribute("orientation") ? root->Attribute("orientation") : "orthogonal";
    if (!readProperties(root, _map._properties)) return false;
    if (!readContainer(root, 0)) return false;
    // findPropertiesForGID searches from the back and relies on ascending firstGid, which the file
    // need not follow.
    std::stable_sort(_map._tilesets.begin(), _map._tilesets.end(),
                     [](const TMXTilesetInfo& a, const TMXTilesetInfo& b) { return a.firstGid < b.firstGid; });
    return true;
}

// Returns false with a message in *error, if given, on any fault. Running out of memory is turned
// into an ordinary failure here, because a map file can ask for a lot of it.
bool TMXTiledMap::init(const std::string& tmxText, const std::string& resourcePath, std::string* error) {
    std::string path = resourcePath;
    if (!path.empty() && path.back() != '/') path.push_back('/');
    TMXParser parser(*this, path);
    bool ok = false;
    try {
        ok = parser.parse(tmxText);
    } catch (const std::bad_alloc&) {
        if (error) *error = "out of memory while reading the map";
        return false;
    }
    if (!ok && error) *error = parser.error();
    return ok;
}

// Returns an autoreleased map, or null with the reason in *error. A caller that wants to keep the
// map beyond the current autorelease cycle must retain it.
TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxText, const std::string& resourcePath,
                                        std::string* error) {
    auto* map = new (std::nothrow) TMXTiledMap();
    if (map && map->init(tmxText, resourcePath, error)) {
        map->autorelease();
        return map;
    }
    if (!map && error) *error = "out of memory while reading the map";
    // The map was not handed to autorelease yet, so it is deleted directly; this does nothing when
    // the allocation itself failed.
    delete map;
    return nullptr;
}

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile, std::string* error) {
    FileUtils* fu = FileUtils::getInstance();
    std::string full = fu->fullPathForFilename(tmxFile);
    if (full.empty() || !fu->isFileExist(full)) {
        if (error) *error = "map file '" + tmxFile + "' not found";
        return nullptr;
    }
    // The folder comes from the resolved path, not from tmxFile, so tilesets named relative to the
    // map are looked for where the map was actually found.
    return createWithXML(fu->getStringFromFile(full), folderOf(full), error);
}

Value TMXTiledMap::getProperty(const std::string& name) const {
    auto it = _properties.find(name);
    return it == _properties.end() ? Value::Null : it->second;
}

// Returns a pointer into the tileset's own table, or null for an empty tile or one without
// properties; it copies nothing and must not outlive the map.
const ValueMap* TMXTiledMap::findPropertiesForGID(uint32_t gid) const {
    // Drops the flip bits, so a mirrored tile finds the same properties as the plain one.
    const uint32_t id = gid & kTMXTileIdMask;
    if (id == 0) return nullptr;
    // The tileset with the largest firstGid not above the id owns it.
    for (auto it = _tilesets.rbegin(); it != _tilesets.rend(); ++it) {
        // With tilesets starting at 1 and 101, id 130 belongs to the second as local tile 29, and
        // id 50 is passed on to the first as tile 49. Once the owner is found the search ends,
        // even if it has no entry for the tile.
        if (it->firstGid > id) continue;
        if (!it->tileProperties) return nullptr;
        auto tile = it->tileProperties->find(id - it->firstGid);
        return tile == it->tileProperties->end() ? nullptr : &tile->second;
    }
    return nullptr;
}

// Gives a copy that stays valid without the map; findPropertiesForGID avoids that cost for
// frequent lookups.
Value TMXTiledMap::getPropertiesForGID(uint32_t gid) const {
    const ValueMap* props = findPropertiesForGID(gid);
    return props ? Value(*props) : Value::Null;
}

// The first match in reading order wins when names repeat. The pointer refers to the map's own
// list and is good only as long as the map is.
const TMXLayerInfo* TMXTiledMap::getLayer(const std::string& name) const {
    for (const auto& layer : _layers)
        if (layer.name == name) return &layer;
    return nullptr;
}

// Also returns the first match, or null. The map keeps its reference, so a caller that needs the
// group for longer must retain it.
TMXObjectGroup* TMXTiledMap::getObjectGroup(const std::string& name) const {
    for (const auto& group : _objectGroups)
        if (group->getGroupName() == name) return group.get();
    return nullptr;
}

}  // namespace engine
