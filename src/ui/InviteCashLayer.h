// Withdrawing the invite money: the player types a payment account, a name and
// a phone number, and the request goes to the server's "hbcash" endpoint. A
// loading overlay shows when the answer takes longer than 0.5 s. A definite
// answer (done, already done, not enough) closes the invite window this screen
// lies in once its message has been shown; a failure leaves it for another try.
#pragma once

#include <vector>

#include "ui/PopupLayer.h"

namespace engine {
class EditBox;
}  // namespace engine

class InviteCashLayer : public PopupLayer {
public:
    // Key of the overlay's timer and name of the overlay.
    static constexpr const char* kShowLoadingKey = "ShowLoading";
    static constexpr const char* kLoadingName = "LoadingLayer";

    static InviteCashLayer* create();
    bool init() override;
    std::string dialogClassName() const override { return "InviteCashLayer"; }

    void cashBtnTouchUpInside(engine::Ref* sender, int event);

    // Account, name and phone, in that order.
    const std::vector<engine::EditBox*>& inputBoxes() const { return _boxes; }

private:
    void onReply(bool ok, const std::string& body);

    std::vector<engine::EditBox*> _boxes;
};
