// The settings screens: the full-screen settings window of the level scene
// (the player's picture, name and balances while a money feature is on, the
// music and sound switches, logout and level select), the small settings panel
// with the two switches only, and the logout confirmation.
//
// Building a screen sets each switch to the stored flag before its handler is
// attached, so opening a screen changes nothing stored.
#pragma once

#include "ui/PopupLayer.h"

class PellControlSwitch;

// The two switch handlers both settings screens share.
class SettingSwitchesLayer : public PopupLayer {
public:
    // The click, then the stored music flag and the music follow the switch.
    void musicSwitchValueChange(engine::Ref* sender, int event);
    // The stored sound flag and the effects follow the switch, then the click:
    // switching sound off is silent, switching it on clicks.
    void soundSwitchValueChange(engine::Ref* sender, int event);

    PellControlSwitch* musicSwitch() const { return _music; }
    PellControlSwitch* soundSwitch() const { return _sound; }

protected:
    // The "Music" and "Sound" captions (anchored middle-right at the given x,
    // on one row) each with its switch 20 to the right.
    void addSwitchRow(engine::Node* parent, float musicX, float soundX, float y);

private:
    PellControlSwitch* _music = nullptr;
    PellControlSwitch* _sound = nullptr;
};

class SettingLayer : public SettingSwitchesLayer {
public:
    static SettingLayer* create() { return engine::createWithInit<SettingLayer>(); }
    bool init() override;
    std::string dialogClassName() const override { return "SettingLayer"; }

    // Both open their window over this one.
    void logoutBtnTouchUpInside(engine::Ref* sender, int event);
    void levelSelectBtnTouchUpInside(engine::Ref* sender, int event);
};

class SimpleSettingLayer : public SettingSwitchesLayer {
public:
    static SimpleSettingLayer* create() { return engine::createWithInit<SimpleSettingLayer>(); }
    bool init() override;
    std::string dialogClassName() const override { return "SimpleSettingLayer"; }
};

class LogoutLayer : public PopupLayer {
public:
    static LogoutLayer* create() { return engine::createWithInit<LogoutLayer>(); }
    bool init() override;
    std::string dialogClassName() const override { return "LogoutLayer"; }

    // Forgets the player's code and invite money and closes the settings
    // window this confirmation stands on.
    void logoutBtnTouchUpInside(engine::Ref* sender, int event);
};
