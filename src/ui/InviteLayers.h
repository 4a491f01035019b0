// The invite windows. Invite1Layer is the red-envelope panel for players with
// few paid-out friends: the invite money and four friend slots. Invite2Layer
// is the full-screen window with the invite money, the way towards the
// withdrawal at 100 and the list of every invited friend. Both open
// InviteChooseLayer, the bottom sheet that draws the share picture with the QR
// code of the player's invite link and hands it to the WeChat share.
#pragma once

#include <string>
#include <vector>

#include "engine/ui/TableView.h"
#include "player/InviteInfo.h"
#include "ui/PopupLayer.h"

namespace engine {
class Button;
class Label;
}  // namespace engine

class Invite1Layer : public PopupLayer {
public:
    static constexpr int kSlots = 4;

    static Invite1Layer* create(const std::vector<InviteInfo>& friends);
    // Keeps a copy of the list, then builds the window.
    bool init(const std::vector<InviteInfo>& friends);
    std::string dialogClassName() const override { return "Invite1Layer"; }

    void inviteBtnTouchUpInside(engine::Ref* sender, int event);

    const std::vector<InviteInfo>& friends() const { return _friends; }
    // The red panel everything stands on.
    engine::Node* panel() const { return _panel; }
    // The node of each slot: the friend's avatar, or the add picture.
    const std::vector<engine::Node*>& slots() const { return _slots; }
    // The tip bubble under the first inactive friend, null when there is none.
    engine::Node* tipBubble() const { return _tipBubble; }
    engine::Label* inviteButtonLabel() const { return _inviteLabel; }

private:
    void addSlot(int i, float x, bool& tipShown);

    std::vector<InviteInfo> _friends;
    engine::Node* _panel = nullptr;
    std::vector<engine::Node*> _slots;
    engine::Node* _tipBubble = nullptr;
    engine::Label* _inviteLabel = nullptr;
};

class Invite2Layer : public PopupLayer, public engine::TableViewDataSource {
public:
    static constexpr float kCashThreshold = 100.f;

    static Invite2Layer* create(const std::vector<InviteInfo>& friends);
    // Keeps a copy of the list, then builds the window and asks the server
    // whether a withdrawal may be made.
    bool init(const std::vector<InviteInfo>& friends);
    std::string dialogClassName() const override { return "Invite2Layer"; }

    void inviteBtnTouchUpInside(engine::Ref* sender, int event);
    void cashBtnTouchUpInside(engine::Ref* sender, int event);

    engine::Size tableCellSizeForIndex(engine::TableView* table, std::size_t idx) override;
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, std::size_t idx) override;
    std::size_t numberOfCellsInTableView(engine::TableView* table) override;

    const std::vector<InviteInfo>& friends() const { return _friends; }
    engine::TableView* friendList() const { return _table; }
    engine::Button* cashButton() const { return _cashButton; }
    engine::Node* moneyBox() const { return _moneyBox; }
    engine::Label* moneyLabel() const { return _money; }
    // The shortfall line, the status line and the progress bar; each null when not built.
    engine::Node* shortfallLine() const { return _shortfall; }
    engine::Node* statusLine() const { return _status; }
    engine::Node* progressBar() const { return _progress; }
    // The label of the withdrawal's state, once the server has told it.
    engine::Label* cashStatusLabel() const { return _cashStatus; }

private:
    void requestCashStatus();
    void onCashStatus(bool ok, const std::string& body);

    std::vector<InviteInfo> _friends;
    engine::TableView* _table = nullptr;
    engine::Button* _cashButton = nullptr;
    engine::Node* _moneyBox = nullptr;
    engine::Label* _money = nullptr;
    engine::Label* _unit = nullptr;
    engine::Node* _shortfall = nullptr;
    engine::Node* _status = nullptr;
    engine::Node* _progress = nullptr;
    engine::Label* _cashStatus = nullptr;
};

class InviteChooseLayer : public PopupLayer {
public:
    // Height of the sheet above the banner.
    static constexpr float kSheetHeight = 450.f;
    // The picture's file name in the writable folder.
    static constexpr const char* kShareFile = "share.png";

    static InviteChooseLayer* create() { return engine::createWithInit<InviteChooseLayer>(); }
    bool init() override;
    std::string dialogClassName() const override { return "InviteChooseLayer"; }

    // Tag 0 shares to a chat, tag 1 to the timeline.
    void inviteBtnTouchUpInside(engine::Ref* sender, int event);

    // The click sound, then the sheet over the window.
    static void openOver(engine::Node* window);

    // The player's invite link: the server's base URL, the invite page and the user code.
    static std::string inviteLink();
    // Draws the share picture and saves it under `file` (a name in the writable
    // folder or a full path); its full path, empty when it could not be saved.
    static std::string saveSharePicture(const std::string& file);
};
