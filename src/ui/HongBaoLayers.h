// The red-envelope dialogs. The amount of an envelope is drawn once, when its
// dialog is set up, and that amount is what collecting it pays.
//
// - NewbieHongBaoLayer: the first envelope, collected through video placement 1.
// - PassHongBaoLayer: a closed envelope after a passed level; video placement 4
//   opens it, handing over to PassHongBaoOpenLayer.
// - PassHongBaoOpenLayer: the opened envelope; one tap collects it. An envelope
//   worth nothing leads on to HongBaoUpdateLayer, the cap button to CashLayer.
// - InGameHongBaoLayer: a full-screen envelope during play, video placement 7.
// - HongBaoUpdateLayer: raising the balance cap by one level.
// - HongBaoUpdateConfirmLayer: opened on the cash screen, confirms a raise to a
//   target level and rebuilds the cash screen under the new cap.
#pragma once

#include "ui/PopupLayer.h"

namespace engine {
class Label;
}  // namespace engine

class NewbieHongBaoLayer : public VideoPopupLayer {
public:
    static constexpr int kPlacement = 1;

    static NewbieHongBaoLayer* create();
    NewbieHongBaoLayer();
    bool init() override;
    std::string dialogClassName() const override { return "NewbieHongBaoLayer"; }

    void getBtnTouchUpInside(engine::Ref* sender, int event);
    void giveUpBtnTouchUpInside(engine::Ref* sender, int event);

    float amount() const { return _amount; }
    engine::Label* amountLabel() const { return _amountLabel; }
    engine::Button* closeButton() const { return _close; }

protected:
    void grantReward() override;

private:
    float _amount = 0.f;
    engine::Label* _amountLabel = nullptr;
    engine::Button* _close = nullptr;
};

class PassHongBaoLayer : public VideoPopupLayer {
public:
    static constexpr int kPlacement = 4;

    static PassHongBaoLayer* create();
    PassHongBaoLayer();
    bool init() override;
    std::string dialogClassName() const override { return "PassHongBaoLayer"; }

    void getBtnTouchUpInside(engine::Ref* sender, int event);
    void giveUpBtnTouchUpInside(engine::Ref* sender, int event);

    // The distance to the next big envelope; null while a cap raise is due.
    engine::Label* hintLabel() const { return _hint; }
    engine::Button* closeButton() const { return _close; }

protected:
    void grantReward() override;

private:
    engine::Label* _hint = nullptr;
    engine::Button* _close = nullptr;
};

class PassHongBaoOpenLayer : public PopupLayer {
public:
    static PassHongBaoOpenLayer* create();
    bool init() override;
    std::string dialogClassName() const override { return "PassHongBaoOpenLayer"; }

    void getBtnTouchUpInside(engine::Ref* sender, int event);
    void updateBtnTouchUpInside(engine::Ref* sender, int event);

    float amount() const { return _amount; }
    engine::Label* balanceLabel() const { return _balance; }
    engine::Label* amountLabel() const { return _amountLabel; }
    // Only while a cap raise is due.
    engine::Button* updateButton() const { return _update; }
    // Only while no cap raise is due.
    engine::Label* hintLabel() const { return _hint; }

private:
    float _amount = 0.f;
    engine::Label* _balance = nullptr;
    engine::Label* _amountLabel = nullptr;
    engine::Button* _update = nullptr;
    engine::Label* _hint = nullptr;
};

class InGameHongBaoLayer : public VideoPopupLayer {
public:
    static constexpr int kPlacement = 7;

    static InGameHongBaoLayer* create();
    InGameHongBaoLayer();
    bool init() override;
    std::string dialogClassName() const override { return "InGameHongBaoLayer"; }

    void getBtnTouchUpInside(engine::Ref* sender, int event);
    void giveUpBtnTouchUpInside(engine::Ref* sender, int event);

    float amount() const { return _amount; }
    engine::Label* balanceLabel() const { return _balance; }
    engine::Label* amountLabel() const { return _amountLabel; }
    engine::Button* giveUpButton() const { return _giveUp; }
    // The big-envelope plate; null while a cap raise is due.
    engine::Node* plate() const { return _plate; }

protected:
    void grantReward() override;

private:
    float _amount = 0.f;
    engine::Label* _balance = nullptr;
    engine::Label* _amountLabel = nullptr;
    engine::Button* _giveUp = nullptr;
    engine::Node* _plate = nullptr;
};

class HongBaoUpdateLayer : public PopupLayer {
public:
    static HongBaoUpdateLayer* create();
    bool init() override;
    std::string dialogClassName() const override { return "HongBaoUpdateLayer"; }

    void updateBtnTouchUpInside(engine::Ref* sender, int event);

    engine::Label* capLabel() const { return _cap; }
    engine::Button* closeButton() const { return _close; }

private:
    engine::Label* _cap = nullptr;
    engine::Button* _close = nullptr;
};

class HongBaoUpdateConfirmLayer : public PopupLayer {
public:
    static HongBaoUpdateConfirmLayer* create();
    std::string dialogClassName() const override { return "HongBaoUpdateConfirmLayer"; }

    // Built anew each time the dialog enters the scene.
    void onEnter() override;

    // Raises the cap up to the target level and rebuilds the cash screen this
    // dialog was opened on.
    void updateBtnTouchUpInside(engine::Ref* sender, int event);

    // Set by the opener before the dialog enters the scene.
    int targetLevel = 0;
    engine::Label* messageLabel() const { return _message; }

private:
    engine::Node* _content = nullptr;
    engine::Label* _message = nullptr;
};
