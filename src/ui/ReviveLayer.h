// The offer of five more moves for a rewarded video when the moves have run
// out (placement 5). Its parent is the level scene: a watched video revives
// the level, the decline button (shown after 3 s) ends it.
#pragma once

#include "ui/PopupLayer.h"

class GameScene;

class ReviveLayer : public VideoPopupLayer {
public:
    static constexpr int kPlacement = 5;

    static ReviveLayer* create();
    ReviveLayer();
    bool init() override;
    std::string dialogClassName() const override { return "ReviveLayer"; }

    void confirmBtnTouchUpInside(engine::Ref* sender, int event);
    void cancelBtnTouchUpInside(engine::Ref* sender, int event);

    engine::Button* confirmButton() const { return _confirm; }
    engine::Button* cancelButton() const { return _cancel; }

protected:
    void grantReward() override;

private:
    GameScene* scene() const;
    engine::Button* _confirm = nullptr;
    engine::Button* _cancel = nullptr;
};
