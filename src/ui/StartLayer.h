// The window before a level: its number, its targets and, when the level
// offers a special prop, the choice to start with it for a rewarded video
// (placement 6). Starting replaces the running scene with the level scene.
#pragma once

#include "ui/PopupLayer.h"

namespace engine {
class Sprite;
}  // namespace engine

class StartLayer : public VideoPopupLayer {
public:
    static constexpr int kPlacement = 6;

    // level: the 0-based level index. None when the level file cannot be read.
    static StartLayer* create(int level);
    StartLayer();
    bool init(int level);
    std::string dialogClassName() const override { return "StartLayer"; }

    void onEnterTransitionDidFinish() override;

    void normalStartBtnTouchUpInside(engine::Ref* sender, int event);
    void propsStartBtnTouchUpInside(engine::Ref* sender, int event);
    // Ticks or unticks the prop (the sender's tag): the start button follows.
    void selectPropsBtnTouchUpInside(engine::Ref* sender, int event);
    void backBtnTouchUpInside(engine::Ref* sender, int event);

    int level() const { return _level; }
    // The special prop the level offers (PropsType value), 0 for none.
    int levelProp() const { return _levelProp; }
    engine::Label* targetsCaption() const { return _targetsCaption; }
    engine::Node* targetsBox() const { return _targetsBox; }
    // The target pictures on the box, in the order of the level's target table.
    const std::vector<engine::Node*>& targetItems() const { return _targetItems; }
    engine::Button* propsBox() const { return _propsBox; }
    engine::Sprite* checkMark() const { return _checkMark; }
    engine::Button* normalStartButton() const { return _normalStart; }
    engine::Button* propsStartButton() const { return _propsStart; }

protected:
    void grantReward() override;

private:
    void buildTargets(const std::vector<std::pair<int, int>>& targets, float captionY);
    void buildPropsChoice();
    void startLevel(bool withProp);

    int _level = 0;
    int _levelProp = 0;
    engine::Label* _targetsCaption = nullptr;
    engine::Node* _targetsBox = nullptr;
    std::vector<engine::Node*> _targetItems;
    engine::Button* _propsBox = nullptr;
    engine::Sprite* _checkMark = nullptr;
    engine::Button* _normalStart = nullptr;
    engine::Button* _propsStart = nullptr;
};
