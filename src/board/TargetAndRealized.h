// One level target: how many pieces of its kind must be collected, how many
// have been, and the nodes of the head-up display that show it.
#pragma once

namespace engine {
class Node;
class Label;
}  // namespace engine

struct TargetAndRealized {
    int required = 0;
    int realized = 0;
    // Made by the head-up display; null until it is built. The scene owns them.
    engine::Node* icon = nullptr;
    engine::Label* countLabel = nullptr;
    engine::Node* finishedMark = nullptr;
};
