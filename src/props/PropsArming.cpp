// Arming the in-level props: the armed mark on a props-bar button, and which
// prop is armed.
#include <cstdio>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/animation/AnimationFile.h"

namespace {

// propsSelect clears every mark and mode, then arms at most one prop, and armedProp reads the
// result back from the same four mode flags. Since the old state is wiped first, arming one prop
// replaces another, and a type without a button simply disarms. Each mark is a child of its
// button, found again by name.
constexpr int kMarkOrder = 10;
// The forced swap disarms the force prop when it completes; this job takes the
// armed mark off its button then.
constexpr const char* kForceMarkKey = "ForceMarkFollow";

}  // namespace

PropsType GameScene::armedProp() const {
    if (props.anchorMode) return PropsType::Anchor;
    if (props.netMode) return PropsType::Net;
    if (props.magicMode) return PropsType::Magic;
    if (props.forceMode) return PropsType::Force;
    return PropsType::None;
}

void GameScene::propsSelect(PropsType type) {
    unschedule(kForceMarkKey);
    for (auto& [prop, button] : hud.propsButtons) {
        if (engine::Node* mark = button->getChildByName(kPropsUseMarkName)) mark->removeFromParent();
    }
    props.anchorMode = props.netMode = props.magicMode = props.forceMode = false;

    auto button = hud.propsButtons.find(type);
    if (button == hud.propsButtons.end()) return;
    char file[32];
    // Net, value 2, gives "props_use2.csb"; even the longest int needs only 25 bytes with the
    // closing zero.
    std::snprintf(file, sizeof file, "props_use%d.csb", static_cast<int>(type));
    engine::AnimationNode* mark = engine::AnimationFile::createNode(file);
    mark->setName(kPropsUseMarkName);
    const engine::Size size = button->second->getContentSize();
    mark->setPosition(size.width / 2, size.height / 2);
    button->second->addChild(mark, kMarkOrder);
    mark->getTimeline()->gotoFrameAndPlay(0, true);

    switch (type) {
        case PropsType::Anchor: props.anchorMode = true; break;
        case PropsType::Net: props.netMode = true; break;
        case PropsType::Magic: props.magicMode = true; break;
        case PropsType::Force: props.forceMode = true; break;
        default: break;
    }
    // Stays installed after disarming, when propsTargetCell finds no mode set and refuses the
    // cell.
    if (props.anchorMode || props.netMode || props.magicMode) props.propTargeting = [this](int cell) { return propsTargetCell(cell); };
    if (props.forceMode) {
        engine::Node* forceButton = button->second;
        // Runs each frame and waits for forceMode to be cleared elsewhere than in propsSelect,
        // which cancels the job and removes the marks itself.
        schedule(
            [this, forceButton](float) {
                if (props.forceMode) return;
                unschedule(kForceMarkKey);
                if (engine::Node* armed = forceButton->getChildByName(kPropsUseMarkName)) armed->removeFromParent();
            },
            kForceMarkKey);
    }
}
