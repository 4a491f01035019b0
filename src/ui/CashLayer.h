// The cash screen: the red-envelope balance against the withdrawal amounts,
// one per cap level. Its action button withdraws (tag 0), which the balance
// never allows, or raises the cap to the level in its tag through
// HongBaoUpdateConfirmLayer, which rebuilds this screen under the new cap.
#pragma once

#include <vector>

#include "ui/PopupLayer.h"

class CashLayer : public PopupLayer {
public:
    static CashLayer* create();
    bool init() override;
    std::string dialogClassName() const override { return "CashLayer"; }

    // Selects the tapped amount (the sender); while a cap raise is due, the
    // action button follows it.
    void itemBtnTouchUpInside(engine::Ref* sender, int event);
    void cashBtnTouchUpInside(engine::Ref* sender, int event);
    void recordBtnTouchUpInside(engine::Ref* sender, int event);

    // In creation order; the tag of each is its index.
    const std::vector<engine::Button*>& amountButtons() const { return _amountButtons; }
    engine::Button* actionButton() const { return _action; }
    engine::Label* actionLabel() const { return _actionLabel; }
    engine::Label* balanceLabel() const { return _balance; }

private:
    void buildMoneyBox(float titleY);
    void buildAmountButtons();
    void setAction(int tag, const std::string& frame, const std::string& key);

    std::vector<engine::Button*> _amountButtons;
    engine::Button* _action = nullptr;
    engine::Label* _actionLabel = nullptr;
    engine::Label* _balance = nullptr;
};
