// The plain menu: the menu picture, the title, a settings button and a start
// button, with the banner ad below. The game opens it when every money feature
// is off, and after the last level has been passed.
#pragma once

#include "engine/scene/Scene.h"
#include "ui/ButtonHandlers.h"

class PopupLayer;

class MenuScene : public engine::Scene, public NamedButtonsOwner {
public:
    static MenuScene* create() { return engine::createWithInit<MenuScene>(); }
    bool init() override;

    // The click sound, then the simple settings dialog.
    void settingBtnTouchUpInside(engine::Ref* sender, int event);
    // The click sound, then the level selection.
    void startBtnTouchUpInside(engine::Ref* sender, int event);

    ButtonHandlers& buttonHandlers() override { return _buttons; }

private:
    void open(PopupLayer* dialog);

    ButtonHandlers _buttons;
};
