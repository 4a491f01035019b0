// Loader of animation files (named *.csb): a small node tree with named
// children and a timeline of frames that moves them.
//
// File format
// -----------
// A file is one JSON object (UTF-8). Unknown members are ignored; every member
// except "root" is optional.
//
//   {
//     "frameRate": 24,             frames per second at speed 1 (default 24)
//     "frameCount": 61,            number of frames, numbered 0 .. frameCount - 1
//                                  (default 1; at least 1)
//     "root": NODE,                the node tree; the root becomes the loaded node
//                                  (always a plain node; its "type", "spriteFrame"
//                                  and "z" are not used: the caller adds it)
//     "tracks": [ TRACK, ... ]     keyframes per named node
//   }
//
// NODE:
//   {
//     "name": "Sprite_3",          looked up with getChildByName (default ""); the
//                                  game looks its named nodes ("Sprite_3",
//                                  "Sprite_6") up among the root's own children
//     "type": "sprite",            "node" (default) or "sprite"
//     "spriteFrame": "ovnm1.png",  sprite frame name from the sprite-frame cache
//                                  (sprites only; a missing frame leaves an empty
//                                  sprite and is recorded as a missing sprite frame)
//     "position": [x, y],          default [0, 0]
//     "anchor": [ax, ay],          default [0.5, 0.5] for sprites, [0, 0] for nodes
//     "size": [w, h],              content size of a plain node (default [0, 0];
//                                  a sprite takes the size of its frame)
//     "scale": s or [sx, sy],      default 1
//     "rotation": degrees,         clockwise, default 0
//     "opacity": 0..255,           default 255
//     "visible": true|false,       default true
//     "z": n,                      local z order, default 0
//     "children": [ NODE, ... ]    added in order
//   }
//
// TRACK:
//   {
//     "node": "Sprite_3",          name of a node of the tree (the root included);
//                                  the first node of that name, depth first
//     "keyframes": [ KEY, ... ]    in any order
//   }
//
// KEY: a frame number and any subset of the properties it sets at that frame:
//   { "frame": 10, "position": [x, y], "scale": s or [sx, sy], "rotation": deg,
//     "opacity": 0..255, "spriteFrame": "a.png", "visible": false }
// ("spriteFrame" is the frame a sprite shows from that keyframe on.)
//
// How a frame is shown: for each property a track keys, the value at frame f
// comes from the keys of that property around f: before the first key it is the
// first key's value, after the last key the last key's value, and between two
// keys position, scale, rotation and opacity go linearly from one to the other
// while "spriteFrame" and "visible" hold the earlier key's value. Properties a
// track never keys, and nodes without a track, are left as the caller sets them
// (so the caller may place and scale the root freely when no track keys it).
// Every loaded node has cascading opacity and colour on.
//
// Playing: node->getTimeline()->gotoFrameAndPlay(...) and the rest of
// ActionTimeline.h. At speed 1, frame f of a play started at frame s shows
// (f - s) / frameRate seconds after the start.
//
// A small complete file (a fin that flaps for 24 frames, one second):
//   {"frameCount": 25,
//    "root": {"name": "Fish", "children": [
//      {"name": "Sprite_3", "type": "sprite", "spriteFrame": "ovnm1.png"}]},
//    "tracks": [{"node": "Sprite_3", "keyframes": [
//      {"frame": 0, "rotation": -10}, {"frame": 12, "rotation": 10},
//      {"frame": 24, "rotation": -10}]}]}
//
// A file that cannot be found, or that is not such a JSON object, is recorded in
// MissingContent (kind AnimationFile) and loads as an empty node whose timeline
// has a single frame: playing it once reaches its last frame at the first step,
// so code that waits for the last-frame callback carries on.
#pragma once

#include <string>

#include "engine/animation/AnimationNode.h"

namespace engine {

class AnimationFile {
public:
    AnimationFile() = delete;

    // The node tree of the file (found through the FileUtils search paths), with
    // its timeline standing at frame 0, not playing. Never null.
    static AnimationNode* createNode(const std::string& file);
};

}  // namespace engine
