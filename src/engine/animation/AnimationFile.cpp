/*
 * Turns the JSON text of an animation file into a node tree with a timeline attached. createNode
 * asks load for the parsed data, which comes from a cache or from parse, then applies it to a new
 * root and lets buildChildren create the nodes below. The parsed data is constant and shared, so
 * several trees of one file use a single copy. The read helpers leave their output untouched when
 * a member is absent or of the wrong type, which is how the defaults in AnimationFileData.h
 * survive.
 */
#include "engine/animation/AnimationFile.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>

#include <rapidjson/document.h>

#include "engine/animation/AnimationFileData.h"
#include "engine/base/MissingContent.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/FileUtils.h"

namespace engine {

namespace {

using Json = rapidjson::Value;

// Returns false and keeps `out` as it was unless the member is a number, so a caller can pass a
// field that already holds its default. `object` must be a JSON object, since FindMember requires
// one.
bool readNumber(const Json& object, const char* key, float& out) {
    auto it = object.FindMember(key);
    if (it == object.MemberEnd() || !it->value.IsNumber()) return false;
    out = it->value.GetFloat();
    return true;
}

// Accepts exactly two numbers; [1], [1, 2, 3] or [1, "2"] count as absent and leave `out` alone.
bool readPair(const Json& object, const char* key, Vec2& out) {
    auto it = object.FindMember(key);
    if (it == object.MemberEnd()) return false;
    const Json& v = it->value;
    if (!v.IsArray() || v.Size() != 2 || !v[0].IsNumber() || !v[1].IsNumber()) return false;
    out = Vec2(v[0].GetFloat(), v[1].GetFloat());
    return true;
}

// A scale is one number for both axes or a pair.
bool readScale(const Json& object, const char* key, Vec2& out) {
    float s = 0.f;
    if (readNumber(object, key, s)) {
        out = Vec2(s, s);
        return true;
    }
    return readPair(object, key, out);
}

// Copies the characters by length, because the document that holds them is destroyed when parse
// returns.
bool readString(const Json& object, const char* key, std::string& out) {
    auto it = object.FindMember(key);
    if (it == object.MemberEnd() || !it->value.IsString()) return false;
    out.assign(it->value.GetString(), it->value.GetStringLength());
    return true;
}

bool readBool(const Json& object, const char* key, bool& out) {
    auto it = object.FindMember(key);
    if (it == object.MemberEnd() || !it->value.IsBool()) return false;
    out = it->value.GetBool();
    return true;
}

// Adding 0.5 before the cast rounds to nearest: 127.5 becomes 128. The clamp comes first, so the
// largest value cast is 255.5, which still fits as 255.
uint8_t toOpacity(float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 255.f) + 0.5f); }

// Fills `node` and, depth first, its descendants. `v` and `number` are reused between members, so
// each is read only after its helper has returned true.
void readNode(const Json& object, AnimationNodeData& node, int depth) {
    readString(object, "name", node.name);
    std::string type;
    node.sprite = readString(object, "type", type) && type == "sprite";
    if (node.sprite) readString(object, "spriteFrame", node.spriteFrame);
    readPair(object, "position", node.position);
    Vec2 v;
    if (readPair(object, "anchor", v)) node.anchor = v;
    if (readPair(object, "size", v)) node.size = Size(v.x, v.y);
    if (readScale(object, "scale", v)) {
        node.scaleX = v.x;
        node.scaleY = v.y;
    }
    readNumber(object, "rotation", node.rotation);
    float number = 0.f;
    if (readNumber(object, "opacity", number)) node.opacity = toOpacity(number);
    readBool(object, "visible", node.visible);
    if (readNumber(object, "z", number)) node.z = static_cast<int>(number);
    auto children = object.FindMember("children");
    // The depth limit keeps a hostile file from exhausting the stack.
    if (children == object.MemberEnd() || !children->value.IsArray() || depth >= 64) return;
    for (const Json& child : children->value.GetArray()) {
        if (!child.IsObject()) continue;
        node.children.emplace_back();
        // The reference to the new child stays valid during the recursion, which grows only the
        // child's own vector and not this one.
        readNode(child, node.children.back(), depth + 1);
    }
}

template <class T>
void sortKeys(AnimationTrackData::Keys<T>& keys) {
    // Stable, so two keys on the same frame stay in the order the file lists them.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

// Splits each keyframe into separate per-property lists, so a key that sets only rotation adds
// nothing to the position list. A keyframe without a numeric "frame" is skipped.
void readTrack(const Json& object, AnimationTrackData& track) {
    readString(object, "node", track.node);
    auto keyframes = object.FindMember("keyframes");
    if (keyframes == object.MemberEnd() || !keyframes->value.IsArray()) return;
    for (const Json& key : keyframes->value.GetArray()) {
        float at = 0.f;
        if (!key.IsObject() || !readNumber(key, "frame", at)) continue;
        // Fractions are cut off: a key at 10.7 lands on frame 10.
        const int frame = static_cast<int>(at);
        Vec2 v;
        float number = 0.f;
        std::string text;
        bool flag = false;
        if (readPair(key, "position", v)) track.position.emplace_back(frame, v);
        if (readScale(key, "scale", v)) track.scale.emplace_back(frame, v);
        if (readNumber(key, "rotation", number)) track.rotation.emplace_back(frame, number);
        // Opacity keys stay floats, unlike a node's own opacity, which toOpacity rounds to a whole
        // number.
        if (readNumber(key, "opacity", number)) track.opacity.emplace_back(frame, std::clamp(number, 0.f, 255.f));
        if (readString(key, "spriteFrame", text)) track.spriteFrame.emplace_back(frame, text);
        if (readBool(key, "visible", flag)) track.visible.emplace_back(frame, flag);
    }
    sortKeys(track.position);
    sortKeys(track.scale);
    sortKeys(track.rotation);
    sortKeys(track.opacity);
    sortKeys(track.spriteFrame);
    sortKeys(track.visible);
}

// Returns null unless the text is a JSON object with an object as "root"; smaller faults only lose
// the member concerned.
std::shared_ptr<const AnimationFileData> parse(const std::string& text) {
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) return nullptr;
    auto root = doc.FindMember("root");
    if (root == doc.MemberEnd() || !root->value.IsObject()) return nullptr;

    auto data = std::make_shared<AnimationFileData>();
    float number = 0.f;
    // A rate of 0 or below is ignored and the default of 24 stays, while a frame count below 1 is
    // raised to 1.
    if (readNumber(doc, "frameRate", number) && number > 0.f) data->frameRate = number;
    if (readNumber(doc, "frameCount", number)) data->frameCount = std::max(1, static_cast<int>(number));
    readNode(root->value, data->root, 0);
    auto tracks = doc.FindMember("tracks");
    if (tracks != doc.MemberEnd() && tracks->value.IsArray()) {
        for (const Json& track : tracks->value.GetArray()) {
            if (!track.IsObject()) continue;
            data->tracks.emplace_back();
            readTrack(track, data->tracks.back());
        }
    }
    return data;
}

// Parsed files by full path, kept with the stamp of the file they were parsed
// from so that a file that changes is read again.
struct CachedFile {
    FileStamp stamp;
    std::shared_ptr<const AnimationFileData> data;
};

std::shared_ptr<const AnimationFileData> load(const std::string& file) {
    static std::map<std::string, CachedFile> cache;
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(file);
    FileStamp stamp;
    // The stamp is taken before the text is read. Should the file change in between, the entry
    // carries the older stamp rather than one newer than its contents.
    if (!FileUtils::getFileStamp(path, stamp)) return nullptr;
    auto it = cache.find(path);
    if (it != cache.end() && stamp.stillAsReadUnder(it->second.stamp)) return it->second.data;
    auto data = parse(files->getStringFromFile(path));
    // A failed parse is not stored, so the next call reads the file again.
    if (data) cache[path] = CachedFile{stamp, data};
    return data;
}

// Anchor and size are conditional: without an anchor in the file the node keeps the one it has,
// and a sprite keeps the size its frame gave it.
void applyNodeData(Node* node, const AnimationNodeData& data) {
    node->setName(data.name);
    if (data.anchor) node->setAnchorPoint(*data.anchor);
    if (!data.sprite) node->setContentSize(data.size);
    node->setPosition(data.position);
    node->setScale(data.scaleX, data.scaleY);
    node->setRotation(data.rotation);
    node->setOpacity(data.opacity);
    node->setVisible(data.visible);
    node->setCascadeOpacityEnabled(true);
    node->setCascadeColorEnabled(true);
}

void buildChildren(Node* parent, const AnimationNodeData& data) {
    for (const AnimationNodeData& childData : data.children) {
        Node* child = nullptr;
        if (childData.sprite) {
            child = childData.spriteFrame.empty() ? Sprite::create()
                                                  : Sprite::createWithSpriteFrameName(childData.spriteFrame);
        } else {
            child = Node::create();
            // Set before applyNodeData, so an anchor given in the file overrides it.
            child->setAnchorPoint(Vec2(0.f, 0.f));
        }
        // A child that could not be created is dropped together with its whole subtree.
        if (!child) continue;
        applyNodeData(child, childData);
        parent->addChild(child, childData.z);
        buildChildren(child, childData);
    }
}

}  // namespace

// Others may still hold a reference to the timeline, so its plain pointer back to this node is
// cleared before the node goes away.
AnimationNode::~AnimationNode() {
    if (_timeline) _timeline->detachNode();
}

// The node is autoreleased, so a caller that wants to keep it must retain it or add it to a
// parent. Null comes back only when the node itself cannot be allocated.
AnimationNode* AnimationFile::createNode(const std::string& file) {
    auto* node = new (std::nothrow) AnimationNode();
    if (!node) return nullptr;
    node->init();
    node->autorelease();
    node->_file = file;

    std::shared_ptr<const AnimationFileData> data = load(file);
    node->_loaded = data != nullptr;
    if (!data) {
        MissingContent::getInstance().record(MissingContent::Kind::AnimationFile, file);
        // Default data stands in for the file, giving the timeline one frame and no tracks.
        data = std::make_shared<AnimationFileData>();
    } else {
        // The root is always a plain node.
        node->setAnchorPoint(Vec2(0.f, 0.f));
        applyNodeData(node, data->root);
        buildChildren(node, data->root);
    }

    auto* timeline = new (std::nothrow) ActionTimeline();
    // Runs after the children are built, so init receives the complete tree. `data` is moved away
    // here and must not be used afterwards.
    if (timeline && timeline->init(node, std::move(data))) {
        node->_timeline = timeline;
    }
    // Gives up the reference that came with `new`. After a successful init the node's _timeline
    // keeps the object alive; after a failed one this frees it and getTimeline() returns null.
    if (timeline) timeline->release();
    return node;
}

}  // namespace engine
