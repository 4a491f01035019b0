// Pieces shared by the red-envelope dialogs and the cash screen: a money
// amount with its unit beside it, the red label plate, the distance to the next
// big envelope, collecting an envelope and the caps shown to the player.
#pragma once

#include <string>

namespace engine {
class Button;
class Label;
class Node;
}  // namespace engine

namespace hongbao_parts {

// Two decimals, as money is shown.
std::string money(float amount);

struct AmountWithUnit {
    engine::Label* amount = nullptr;
    engine::Label* unit = nullptr;
};
// The amount in "word7.fnt" at `size` with the "MoneyUnit" label (60) right of
// it and 40 lower; the amount stands half the unit's width left of `x`.
AmountWithUnit addAmountWithUnit(engine::Node* parent, const std::string& text, float size, float x, float y);

// A label of 48 on the 9-slice "window-red-label.png" (insets inset, inset, 1,
// 1) sized to the text plus 36 by 72, at (x, y). Returns the label.
engine::Label* addLabelPlate(engine::Node* parent, const std::string& text, float inset, float x, float y);

// The player's own picture at the top of an envelope panel.
void addAvatar(engine::Node* panel);

// The main button of an envelope panel: "window-invite-btn.png" stretched to
// 492 x 172 with the key's label (60, dark red) in its middle.
engine::Button* createPanelButton(const std::string& key);

// How far the next big envelope is: the text of "BigHongBao" when the next one
// is big, else the localised format `distanceKey` with the count.
std::string bigEnvelopeText(const std::string& distanceKey);

// Credits the envelope (an amount of 0 still counts as one) and plays
// "rewards_l" from 1.0 on, "rewards_s" below.
void collect(float amount);

// The cap the next raise gives, from the current cap level.
float nextCap(unsigned capLevel);
// The cap of a target cap level, as the raise confirmation shows it.
int capOfTarget(int level);
// The withdrawal amount of a cap level (0 to 3).
float cashAmountOf(unsigned level);

}  // namespace hongbao_parts
