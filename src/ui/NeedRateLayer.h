// The rating prompt before a level: five stars lit by touch and a rate button.
// Five stars open the store page; one to four stars, or the corner button,
// count the app version as answered without it; no star asks for a rating.
#pragma once

#include <vector>

#include "ui/PopupLayer.h"

namespace engine {
class Sprite;
}

class NeedRateLayer : public PopupLayer {
public:
    static NeedRateLayer* create() { return engine::createWithInit<NeedRateLayer>(); }
    bool init() override;
    std::string dialogClassName() const override { return "NeedRateLayer"; }

    // Counts the current version as answered, then closes.
    void closeBtnTouchUpInside(engine::Ref* sender, int event) override;
    void rateBtnTouchUpInside(engine::Ref* sender, int event);
    // Lights ceil(x / pitch) stars, x in the star row's own space.
    void refreshStars(float x);

    int rating() const { return _rating; }
    float starPitch() const { return _starPitch; }
    engine::Node* starRow() const { return _row; }
    const std::vector<engine::Sprite*>& stars() const { return _stars; }

private:
    bool insideRow(const engine::Vec2& local) const;

    float _starPitch = 0.f;
    std::vector<engine::Sprite*> _stars;
    int _rating = 0;
    engine::Node* _row = nullptr;
};
