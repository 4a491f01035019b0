// The name of a promotional button of the head-up display (invite, phone): a
// label on a dark band, both in front of the button's moving picture, so the
// picture passes behind the name and never covers it.
#pragma once

#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"

namespace level_hud {

inline void addPromotionName(engine::Node* button, engine::Label* name) {
    constexpr int kNameOrder = 1;
    engine::Sprite* band = engine::Sprite::createWithSpriteFrameName("game-btn-ribbon.png");
    band->setPosition(name->getPosition());
    button->addChild(band, kNameOrder);
    button->addChild(name, kNameOrder);
}

}  // namespace level_hud
