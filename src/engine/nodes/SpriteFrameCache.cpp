/*
 * Maps names to frames and remembers which names each atlas list contributed.
 * addSpriteFramesWithFile reads the list, settles on a picture file, converts each entry from its
 * format into one common geometry and stores the frame under its name and aliases. The text
 * helpers turn brace-style geometry strings into numbers for it. Lookups then go to the name map,
 * and the per-file lists serve the loaded check and removal by atlas.
 */
#include "engine/nodes/SpriteFrameCache.h"

#include "engine/base/MissingContent.h"

#include <cstdlib>

#include "engine/nodes/ContentFiles.h"
#include "engine/nodes/TextureCache.h"
#include "engine/platform/FileUtils.h"

namespace engine {

SpriteFrameCache* SpriteFrameCache::getInstance() {
    static SpriteFrameCache instance;
    return &instance;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    // A null frame is ignored, and an existing name gets the new frame. The name is not tied to an
    // atlas, so this call does not add it to a removal list.
    if (frame) _frames[name] = frame;
}

SpriteFrame* SpriteFrameCache::findSpriteFrame(const std::string& name) const {
    auto it = _frames.find(name);
    return it == _frames.end() ? nullptr : it->second.get();
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) {
    SpriteFrame* frame = findSpriteFrame(name);
    // The miss is recorded on each failed lookup; code that merely probes for a name should use
    // findSpriteFrame.
    if (!frame) MissingContent::getInstance().record(MissingContent::Kind::SpriteFrame, name);
    return frame;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) { _frames.erase(name); }

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    auto it = _framesOfFile.find(plist);
    if (it == _framesOfFile.end()) return;
    // Aliases were added to the same list, so they go together with the main names.
    for (const std::string& name : it->second) _frames.erase(name);
    _framesOfFile.erase(it);
}

void SpriteFrameCache::removeSpriteFrames() {
    _frames.clear();
    _framesOfFile.clear();
}

namespace {

// The numbers of a geometry text such as "{{1,2},{3,4}}" or "{5,6}", in order.
std::vector<float> numbersIn(const std::string& text) {
    std::vector<float> numbers;
    const char* p = text.c_str();
    while (*p) {
        // Only characters that can begin a number are handed to strtof; braces, commas and spaces
        // are stepped over.
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.') {
            char* end = nullptr;
            float value = std::strtof(p, &end);
            // A lone sign or dot parses as nothing, and without this step the loop would stay on
            // it forever.
            if (end == p) {
                ++p;
                continue;
            }
            numbers.push_back(value);
            // Continues just past the parsed number, so "{5,6}" gives 5 and then 6.
            p = end;
        } else {
            ++p;
        }
    }
    return numbers;
}

Rect rectFromText(const std::string& text) {
    std::vector<float> n = numbersIn(text);
    // Fewer than four numbers gives a zero rectangle; extra numbers are ignored.
    return n.size() >= 4 ? Rect(n[0], n[1], n[2], n[3]) : Rect::ZERO;
}

Vec2 pointFromText(const std::string& text) {
    std::vector<float> n = numbersIn(text);
    return n.size() >= 2 ? Vec2(n[0], n[1]) : Vec2::ZERO;
}

Size sizeFromText(const std::string& text) {
    std::vector<float> n = numbersIn(text);
    return n.size() >= 2 ? Size(n[0], n[1]) : Size::ZERO;
}

// Returns a reference into the map, or to the shared null value for an absent key, so the map must
// outlive the result.
const Value& member(const ValueMap& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

}  // namespace

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    const std::string path = contentFullPath(plist);
    // A list that was not found becomes an empty map and fails the same check as one without a
    // frames map.
    ValueMap dict = path.empty() ? ValueMap() : FileUtils::getInstance()->getValueMapFromFile(path);
    const Value& framesValue = member(dict, "frames");
    if (framesValue.getType() != Value::Type::MAP) {
        MissingContent::getInstance().record(MissingContent::Kind::TextureFile, plist);
        // Returns before the file is registered, so a list that fails on its first load is not
        // reported as loaded.
        return false;
    }

    int format = 0;
    std::string textureFile;
    const Value& metadata = member(dict, "metadata");
    if (metadata.getType() == Value::Type::MAP) {
        const ValueMap& meta = metadata.asValueMap();
        format = member(meta, "format").asInt();
        textureFile = member(meta, "textureFileName").asString();
        if (textureFile.empty()) textureFile = member(meta, "realTextureFileName").asString();
    }
    if (textureFile.empty()) {
        auto dot = plist.find_last_of('.');
        // The list's own directory stays in the name: "ui/main.plist" becomes "ui/main.png".
        textureFile = (dot == std::string::npos ? plist : plist.substr(0, dot)) + ".png";
    } else if (textureFile[0] != '/') {
        // A relative picture name is resolved beside the list; one starting with a slash is used
        // unchanged.
        textureFile = contentDirectoryOf(plist) + textureFile;
    }
    // A missing picture is recorded by the texture cache; the frames keep
    // their geometry so that layout does not depend on the picture.
    Texture2D* texture = TextureCache::getInstance()->addImage(textureFile);

    // Creating this entry marks the list as loaded, even if no frame follows. Reloading starts
    // with an empty name list, so names are not entered twice.
    std::vector<std::string>& names = _framesOfFile[plist];
    names.clear();
    for (const auto& [name, entry] : framesValue.asValueMap()) {
        if (entry.getType() != Value::Type::MAP) continue;
        const ValueMap& f = entry.asValueMap();
        Rect rect;
        Vec2 offset;
        Size original;
        bool rotated = false;
        std::vector<std::string> aliases;
        // Each format spells its fields differently; the branches fill the same rectangle, offset,
        // original size and rotation. Format 0 keeps each number in its own field and has no
        // rotation.
        if (format == 0) {
            rect = Rect(member(f, "x").asFloat(), member(f, "y").asFloat(), member(f, "width").asFloat(),
                        member(f, "height").asFloat());
            offset = Vec2(member(f, "offsetX").asFloat(), member(f, "offsetY").asFloat());
            original = Size(member(f, "originalWidth").asFloat(), member(f, "originalHeight").asFloat());
        } else if (format == 3) {
            Size shown = sizeFromText(member(f, "spriteSize").asString());
            Rect textureRect = rectFromText(member(f, "textureRect").asString());
            // The rectangle must have its size as shown, so spriteSize takes precedence over the
            // size in textureRect. With "{{2,4},{30,50}}" and "{50,30}" the result starts at (2,
            // 4) and is 50 by 30.
            rect = Rect(textureRect.origin, shown == Size::ZERO ? textureRect.size : shown);
            offset = pointFromText(member(f, "spriteOffset").asString());
            original = sizeFromText(member(f, "spriteSourceSize").asString());
            rotated = member(f, "textureRotated").asBool();
            const Value& aliasValue = member(f, "aliases");
            if (aliasValue.getType() == Value::Type::VECTOR)
                for (const Value& alias : aliasValue.asValueVector()) aliases.push_back(alias.asString());
        } else {
            // Formats 1 and 2 share these fields, and an unlisted format number is read the same
            // way.
            rect = rectFromText(member(f, "frame").asString());
            offset = pointFromText(member(f, "offset").asString());
            original = sizeFromText(member(f, "sourceSize").asString());
            // Rotation is read for format 2 alone; in format 1 the frames stay unrotated.
            if (format == 2) rotated = member(f, "rotated").asBool();
        }
        // An entry without a source size counts as untrimmed, which keeps the sprite's content
        // size from becoming zero.
        if (original == Size::ZERO) original = rect.size;
        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, rect, rotated, offset, original);
        if (!frame) continue;
        _frames[name] = frame;
        names.push_back(name);
        for (const std::string& alias : aliases) {
            // An alias shares the frame object, so a change made through one name shows under the
            // others.
            _frames[alias] = frame;
            names.push_back(alias);
        }
    }
    return true;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    return _framesOfFile.count(plist) != 0;
}

}  // namespace engine
