// Arming the in-level props from the props bar: the bar's button handler, the
// armed mark on a button, and which prop is armed.
#include <cstdio>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/animation/AnimationFile.h"
#include "player/AssistantUtils.h"
#include "ui/PropsUseLayer.h"

namespace {

constexpr int kMarkOrder = 10;
// The forced swap disarms the force prop when it completes; this job takes the
// armed mark off its button then.
constexpr const char* kForceMarkKey = "ForceMarkFollow";

}  // namespace

PropsType GameScene::armedProp() const {
    if (anchorMode) return PropsType::Anchor;
    if (netMode) return PropsType::Net;
    if (magicMode) return PropsType::Magic;
    if (forceMode) return PropsType::Force;
    return PropsType::None;
}

void GameScene::propsBtnTouchUpInside(engine::Ref* sender, int) {
    if (levelEnded) return;
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (button == nullptr) return;
    const auto tapped = static_cast<PropsType>(button->getTag());
    // The shuffle changes the whole board, so it waits for the move to resolve;
    // the others only arm and disarm.
    if (tapped == PropsType::Shuffle && busy) return;

    AssistantUtils::playClickSound();
    const PropsType armed = armedProp();
    propsSelect(PropsType::None);
    // Tapping the armed prop's button only disarms it.
    if (tapped != armed) {
        if (auto* dialog = PropsUseLayer::create(tapped)) addChild(dialog, kDialogOrder);
    }
    if (selectedIndex >= 0) deselectBlock();
}

void GameScene::propsSelect(PropsType type) {
    unschedule(kForceMarkKey);
    for (auto& [prop, button] : propsButtons) {
        if (engine::Node* mark = button->getChildByName(kPropsUseMarkName)) mark->removeFromParent();
    }
    anchorMode = netMode = magicMode = forceMode = false;

    auto button = propsButtons.find(type);
    if (button == propsButtons.end()) return;
    char file[32];
    std::snprintf(file, sizeof file, "props_use%d.csb", static_cast<int>(type));
    engine::AnimationNode* mark = engine::AnimationFile::createNode(file);
    mark->setName(kPropsUseMarkName);
    const engine::Size size = button->second->getContentSize();
    mark->setPosition(size.width / 2, size.height / 2);
    button->second->addChild(mark, kMarkOrder);
    mark->getTimeline()->gotoFrameAndPlay(0, true);

    switch (type) {
        case PropsType::Anchor: anchorMode = true; break;
        case PropsType::Net: netMode = true; break;
        case PropsType::Magic: magicMode = true; break;
        case PropsType::Force: forceMode = true; break;
        default: break;
    }
    if (anchorMode || netMode || magicMode) propTargeting = [this](int cell) { return propsTargetCell(cell); };
    if (forceMode) {
        engine::Node* forceButton = button->second;
        schedule(
            [this, forceButton](float) {
                if (forceMode) return;
                unschedule(kForceMarkKey);
                if (engine::Node* armed = forceButton->getChildByName(kPropsUseMarkName)) armed->removeFromParent();
            },
            kForceMarkKey);
    }
}
