// The loading overlay that dialogs put up while they wait for the server: a
// dimmed, touch-swallowing popup with one text whose dots count up every 0.5 s
// ("Loading", "Loading.", "Loading..", "Loading...", "Loading" ...). Callers
// add it under the child name and timer key they choose.
#pragma once

#include <string>

#include "ui/PopupLayer.h"

class LoadingLayer : public PopupLayer {
public:
    // Key of the dot animation's timer (on the label).
    static constexpr const char* kDotsKey = "LoadingLabelRefresh";

    // `text`: already localised; an empty text shows no label.
    static LoadingLayer* create(const std::string& text);
    bool init(const std::string& text);
    void onEnter() override;
    std::string dialogClassName() const override { return "LoadingLayer"; }

    // Shows `text` on the label and then, every 0.5 s, `text` followed by
    // (count mod 4) dots, the count starting again from 0. The loading scene
    // runs the same animation.
    static void animateDots(engine::Label* label, const std::string& text);

    engine::Label* label() const { return _label; }

private:
    std::string _text;
    engine::Label* _label = nullptr;
};
