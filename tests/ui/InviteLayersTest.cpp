// The invite windows: the four slots of Invite1Layer with the inactive marks
// and the single tip bubble, Invite2Layer's money box on either side of 100
// and its list, the three outcomes of "hbcashstatus", and the way from both
// windows to the share sheet.
#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "PlainSceneFixture.h"
#include "engine/network/NetTestSupport.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "support/TlsTestServer.h"
#include "ui/InviteCashLayer.h"
#include "ui/InviteLayers.h"

namespace ui_test {
namespace {

std::vector<InviteInfo> friendsOf(int paid, int waiting) {
    std::vector<InviteInfo> friends;
    // Paid friends come first, so an index tells the kind: friendsOf(5, 2) has paid friends at 0
    // to 4 and waiting ones at 5 and 6.
    for (int i = 0; i < paid; ++i) friends.push_back({"paid " + std::to_string(i), "", 1.5f, true});
    for (int i = 0; i < waiting; ++i) friends.push_back({"waiting " + std::to_string(i), "", 0.f, false});
    return friends;
}

// Every label text under the node, in drawing order.
void collectTexts(const engine::Node* node, std::vector<std::string>& texts) {
    // Visibility is not looked at, so texts of hidden labels are collected too; shown() is the
    // check for that.
    if (const auto* label = dynamic_cast<const engine::Label*>(node)) texts.push_back(label->getString());
    for (const engine::Node* child : node->getChildren()) collectTexts(child, texts);
}
// Counts labels whose whole text equals the given one; a label that merely contains it does not
// count.
int countText(const engine::Node* node, const std::string& text) {
    std::vector<std::string> texts;
    collectTexts(node, texts);
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}
// Whether the node and everything above it are visible.
bool shown(const engine::Node* node) {
    // One hidden ancestor is enough for false. A null node never enters the loop and gives true,
    // so check the pointer separately where it matters.
    for (; node != nullptr; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

using Invite1 = PlainSceneTest;

TEST_F(Invite1, SlotsShowFriendsOrTheAddPictureAndOnlyTheFirstInactiveFriendGetsTheTip) {
    // The last case has ten waiting friends but no bubble, because four paid ones fill the slots.
    // In the third, a and b are active, so the tip belongs to c in slot 2.
    const struct {
        std::vector<InviteInfo> friends;
        int adds;
        int active;
        int tipSlot;  // -1: no bubble
    } cases[] = {
        {{}, 4, 0, -1},
        {friendsOf(0, 3), 1, 0, 0},
        {{{"a", "", 2.f, true}, {"b", "", 1.f, true}, {"c", "", 0.f, false}, {"d", "", 0.f, false}}, 0, 2, 2},
        {friendsOf(4, 10), 0, 4, -1},
    };
    const engine::SpriteFrame* addPicture =
        engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("window-invite-add.png");
    // Must not be null: the slots are told apart by comparing frame pointers, and a sprite without
    // a frame would then count as an add picture.
    ASSERT_NE(addPicture, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.friends.size());
        Invite1Layer* window = Invite1Layer::create(c.friends);
        ASSERT_NE(window, nullptr);
        scene->addChild(window);
        frames(1);
        EXPECT_EQ(window->friends().size(), c.friends.size());
        ASSERT_EQ(window->slots().size(), 4u);
        int adds = 0;
        for (engine::Node* slot : window->slots()) {
            auto* sprite = dynamic_cast<engine::Sprite*>(slot);
            if (sprite != nullptr && sprite->getSpriteFrame() == addPicture) ++adds;
            // Each slot is 160 wide, 185 apart, from x = 116.
            EXPECT_NEAR(slot->getBoundingBox().size.width, 160.f, 0.01f);
        }
        // From the first slot to the fourth there are three steps of 185, so 555 in all; 160 wide
        // slots leave gaps of 25.
        EXPECT_FLOAT_EQ(window->slots()[3]->getBoundingBox().getMinX() - window->slots()[0]->getBoundingBox().getMinX(),
                        3 * 185.f);
        EXPECT_EQ(adds, c.adds);
        EXPECT_EQ(window->inviteButtonLabel()->getString(),
                  VeskoLibrary::LocalLanguage::localizedFormat("InviteBtnWithNum", c.active));
        // Just the first four friends have a slot. friendsOf(0, 3) gives 3 - 0 = 3 marks,
        // friendsOf(4, 10) gives 4 - 4 = 0. This holds as long as the active friends of a case all
        // fit into the slots.
        const int inactiveShown = std::min<int>(4, static_cast<int>(c.friends.size())) - c.active;
        EXPECT_EQ(countText(window, localized("UnActive")), inactiveShown);
        if (c.tipSlot < 0) {
            EXPECT_EQ(window->tipBubble(), nullptr);
        } else {
            ASSERT_NE(window->tipBubble(), nullptr);
            EXPECT_EQ(countText(window, localized("UnActiveTips")), 1);
            // The pointer's tip stands 5 below the avatar, under its middle.
            const engine::Rect avatar = window->slots()[c.tipSlot]->getBoundingBox();
            EXPECT_FLOAT_EQ(window->tipBubble()->getPositionX(), avatar.getMidX());
            EXPECT_FLOAT_EQ(window->tipBubble()->getPositionY(), avatar.getMinY() - 5.f);
            const engine::Rect bubble = window->tipBubble()->getBoundingBox();
            EXPECT_GT(bubble.getMaxY(), bubble.getMinY());
            EXPECT_LT(bubble.getMaxY(), avatar.getMinY());
        }
        // The next case needs a scene without this window.
        window->removeFromParent();
    }
}

TEST_F(Invite1, TheSlotRowStandsBetweenTheInviteMoneyAndTheInviteButton) {
    // Set before the window is created, and an unusual amount, so that the label "88.88" can be
    // picked out by its text below.
    AssistantUtils::setInviteHongBao(88.88f);
    // Three waiting friends: avatars, and the tip bubble under the first.
    Invite1Layer* window = Invite1Layer::create(friendsOf(0, 3));
    ASSERT_NE(window, nullptr);
    scene->addChild(window);
    frames(1);
    engine::Node* panel = window->slots()[0]->getParent();
    // The lowest edge of the invite money and its unit, and the top of the invite button.
    float moneyBottom = panel->getContentSize().height;
    int moneyLabels = 0;
    for (engine::Node* child : panel->getChildren()) {
        const auto* label = dynamic_cast<const engine::Label*>(child);
        if (label == nullptr || (label->getString() != "88.88" && label->getString() != localized("MoneyUnit"))) continue;
        ++moneyLabels;
        moneyBottom = std::min(moneyBottom, child->getBoundingBox().getMinY());
    }
    // Both labels must have been found; otherwise moneyBottom could still be the panel's top edge
    // and the comparison with the slots would say little.
    ASSERT_EQ(moneyLabels, 2);
    const engine::Node* invite = window->buttonHandlers().button("inviteBtnTouchUpInside");
    const float buttonTop = invite->getBoundingBox().getMaxY();
    ASSERT_NE(window->tipBubble(), nullptr);
    // y grows upwards, so a slot's top must stay below the money and its bottom above the button.
    // Bounding boxes are in the parent's space, so these comparisons need all of them to share the
    // panel as parent.
    for (engine::Node* slot : window->slots()) {
        const engine::Rect box = slot->getBoundingBox();
        EXPECT_LT(box.getMaxY(), moneyBottom);
        EXPECT_GT(box.getMinY(), buttonTop);
        EXPECT_GE(box.getMinX(), 0.f);
        EXPECT_LE(box.getMaxX(), panel->getContentSize().width);
    }
    EXPECT_GT(window->tipBubble()->getBoundingBox().getMinY(), buttonTop);
    // The row is about centred on the panel.
    const float rowMiddle = (window->slots()[0]->getBoundingBox().getMinX() + window->slots()[3]->getBoundingBox().getMaxX()) / 2;
    // Slots 185 apart and 160 wide make a row of 555 + 160 = 715, whose middle may be up to 15 off
    // the panel's.
    EXPECT_NEAR(rowMiddle, panel->getContentSize().width / 2, 15.f);
}

TEST_F(Invite1, TheInviteButtonOpensTheShareSheetOverTheWindow) {
    // Held by the test, so that it can be looked at after it has closed.
    const engine::RefPtr<Invite1Layer> window(Invite1Layer::create(friendsOf(1, 1)));
    scene->addChild(window.get());
    frames(1);
    // Drops the clicks counted so far, so that the next call counts just this button press.
    clicks();
    ASSERT_TRUE(window->invokeHandler("inviteBtnTouchUpInside"));
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(PopupLayer::topDialog(scene)->dialogClassName(), "InviteChooseLayer");
    EXPECT_EQ(PopupLayer::topDialog(scene)->getParent(), window.get());
    // The sheet covers the window's close button until it goes; that button shows at once.
    EXPECT_FALSE(window->invokeHandler("closeBtnTouchUpInside"));
    ASSERT_TRUE(PopupLayer::topDialog(scene)->invokeHandler("closeBtnTouchUpInside"));
    EXPECT_EQ(PopupLayer::topDialog(scene), window.get());
    ASSERT_TRUE(window->invokeHandler("closeBtnTouchUpInside"));
    EXPECT_EQ(window->getParent(), nullptr);
}

// Invite2Layer asks "hbcashstatus" of a stand-in server as soon as it is built.
class Invite2 : public PlainSceneTest {
protected:
    // The user code set here is what the handler below expects in the request body.
    void SetUp() override {
        PlainSceneTest::SetUp();
        ASSERT_TRUE(game.ok());
        AssistantUtils::setUserCode("4711");
    }
    // Opens the window with the invite money and waits for the status answer.
    Invite2Layer* open(float money, const std::vector<InviteInfo>& friends, const std::string& status) {
        // The answer and the money have to be in place before create(), because the window sends
        // its request while it is being built.
        reply = servertest::httpReply(status);
        AssistantUtils::setInviteHongBao(money);
        // Taken before create(), so that the wait below ends with this window's request and not
        // with one from an earlier window.
        const std::size_t before = answered;
        Invite2Layer* window = Invite2Layer::create(friends);
        EXPECT_NE(window, nullptr);
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // above and the caller gets null, which it has to check.
        if (window == nullptr) return nullptr;
        scene->addChild(window);
        EXPECT_TRUE(nettest::stepUntil([&] { return answered > before; }));
        // answered goes up before the reply is even returned, so a few more steps are needed for
        // the window to receive and apply it.
        nettest::stepAFewMore();
        clicks();
        return window;
    }

    std::string reply;
    std::atomic<std::size_t> answered{0};
    // The expectations run for every request, so an Invite2 test fails as soon as its window asks
    // for anything but the cash status. Declared last, the server is destroyed before the reply
    // and the counter that its handler uses.
    servertest::GameServerStandIn game{[this](const nettest::ServedRequest& request) {
        EXPECT_EQ(request.path, "/pebblix/hbcashstatus.do");
        EXPECT_EQ(request.body, "code=4711&");
        ++answered;
        return reply;
    }};
};

TEST_F(Invite2, BelowOneHundredTheShortfallShowsAndTheWithdrawalIsRefused) {
    // 37.5 is 62.5 short of 100, and that amount appears twice: in the shortfall line and in the
    // toast that refuses the withdrawal.
    Invite2Layer* window = open(37.5f, {}, R"({"error": "no"})");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(countText(window, VeskoLibrary::LocalLanguage::localizedFormat("InviteNum", 0)), 1);
    EXPECT_TRUE(window->friendList()->visibleCells().empty());
    EXPECT_EQ(window->moneyLabel()->getString(), "37.50");
    ASSERT_NE(window->shortfallLine(), nullptr);
    EXPECT_EQ(window->statusLine(), nullptr);
    EXPECT_EQ(countText(window->shortfallLine(), VeskoLibrary::LocalLanguage::localizedFormat("MoneyWithUnit", 62.5)), 1);
    EXPECT_TRUE(shown(window->cashButton())) << "error \"no\" lets the player try";

    ASSERT_TRUE(window->invokeHandler("cashBtnTouchUpInside"));
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(toast(), VeskoLibrary::LocalLanguage::localizedFormat("CashLackOf", 62.5));
    // The window is still on top, so no withdrawal dialog was opened.
    EXPECT_EQ(PopupLayer::topDialog(scene), window);
}

TEST_F(Invite2, AtExactlyOneHundredTheStatusLineShowsAndTheWithdrawalOpens) {
    std::vector<InviteInfo> friends = friendsOf(5, 2);
    // A name that cannot be wrapped at a space goes into the first cell, whose height is checked
    // below.
    friends[0].nickname = "a very long nickname without any space at all";
    // 100 itself already counts as enough: the shortfall line is not created at all, and the
    // status line takes its place.
    Invite2Layer* window = open(100.f, friends, R"({"error": "no"})");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->shortfallLine(), nullptr);
    ASSERT_NE(window->statusLine(), nullptr);
    EXPECT_EQ(countText(window, localized("InviteCashStatus")), 1);
    EXPECT_EQ(countText(window, VeskoLibrary::LocalLanguage::localizedFormat("InviteNum", 7)), 1);
    // The list: the paid friends with their money, the waiting ones with the tips.
    const auto& cells = window->friendList()->visibleCells();
    ASSERT_GE(cells.size(), 2u);
    EXPECT_EQ(countText(cells[0], VeskoLibrary::LocalLanguage::localizedFormat("MoneyWithUnit", 1.5)), 1);
    // How many cells are visible depends on the list's height, so the tips are compared with the
    // visible cells from index 5 on, where the waiting friends begin, and not with a fixed 2.
    EXPECT_EQ(countText(window->friendList(), localized("UnActiveTips")),
              static_cast<int>(std::count_if(cells.begin(), cells.end(), [](const engine::TableViewCell* cell) {
                  return cell->getIdx() >= 5;
              })));
    // The long nickname must not stretch its cell; AThousandFriendsScrollWithAFewCells relies on
    // this height too.
    EXPECT_FLOAT_EQ(cells[0]->getContentSize().height, 188.f);

    ASSERT_TRUE(window->invokeHandler("cashBtnTouchUpInside"));
    EXPECT_EQ(clicks(), 1);
    ASSERT_NE(PopupLayer::topDialog(scene), nullptr);
    EXPECT_EQ(PopupLayer::topDialog(scene)->dialogClassName(), "InviteCashLayer");
    EXPECT_EQ(PopupLayer::topDialog(scene)->getParent(), window);
}

TEST_F(Invite2, TheWithdrawalStatusAnswerDecidesWhatTheMoneyBoxShows) {
    // "error" outweighs "status": with "no" the button shows even beside a status, with "did" it
    // stays hidden and the status gets no label. A status counts when it is a string; the number 1
    // is treated like an unreadable answer, without button or label.
    const struct {
        std::string body;
        int status;
        bool button;
        const char* statusKey;  // null: no status label
    } cases[] = {
        {R"({"status": "0"})", 200, false, "InviteCashStatus_0"},
        {R"({"error": "no"})", 200, true, nullptr},
        {R"({"error": "no", "status": "1"})", 200, true, nullptr},
        {R"({"error": "did", "status": "1"})", 200, false, nullptr},
        {R"({"status": 1})", 200, false, nullptr},
        {"not json", 200, false, nullptr},
        {"", 500, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        reply = servertest::httpReply(c.body, c.status);
        Invite2Layer* window = open(12.f, friendsOf(5, 0), c.body);
        ASSERT_NE(window, nullptr);
        reply.clear();
        EXPECT_EQ(shown(window->cashButton()), c.button);
        if (c.statusKey == nullptr) {
            EXPECT_EQ(window->cashStatusLabel(), nullptr);
            // Without a status label the box keeps the player's own 12.00, together with the
            // shortfall line and the progress bar.
            EXPECT_EQ(window->moneyLabel()->getString(), "12.00");
            EXPECT_TRUE(shown(window->shortfallLine()));
            EXPECT_TRUE(shown(window->progressBar()));
        } else {
            ASSERT_NE(window->cashStatusLabel(), nullptr);
            EXPECT_EQ(window->cashStatusLabel()->getString(), localized(c.statusKey));
            // With a status label the box reads 100.00 although the invite money is 12, and the
            // shortfall and the progress bar are hidden.
            EXPECT_EQ(window->moneyLabel()->getString(), "100.00");
            EXPECT_FALSE(shown(window->shortfallLine()));
            EXPECT_FALSE(shown(window->progressBar()));
        }
        window->removeFromParent();
    }
}

TEST_F(Invite2, AnAnswerAfterTheWindowHasClosedChangesNothing) {
    // open() is not used here, because it would wait for the answer while the window is still
    // there.
    reply = servertest::httpReply(R"({"status": "1"})");
    const std::size_t before = answered;
    Invite2Layer* window = Invite2Layer::create({});
    ASSERT_NE(window, nullptr);
    scene->addChild(window);
    // Closed before any frame is stepped, so the answer can only be handled when the window has
    // already gone.
    window->closeBtnTouchUpInside(nullptr, PopupLayer::kTouchUpOutside);
    ASSERT_TRUE(nettest::stepUntil([&] { return answered > before; }));
    nettest::stepAFewMore();
    EXPECT_EQ(PopupLayer::topDialog(scene), nullptr);
}

TEST_F(Invite2, AThousandFriendsScrollWithAFewCells) {
    Invite2Layer* window = open(3.f, friendsOf(600, 400), R"({"error": "did"})");
    ASSERT_NE(window, nullptr);
    engine::TableView* list = window->friendList();
    // The list starts at its top with a negative y, and 0 is the bottom end. A thousand cells of
    // 188 are 188000 high, so steps of 4000 make about 47 stops.
    const float top = list->getInnerContainerPosition().y;
    std::size_t most = 0;
    for (float y = top; y < 0.f; y += 4000.f) {
        list->setInnerContainerPosition(engine::Vec2(0.f, y));
        frames(1);
        // Counts the nodes really attached to the container, not just those that visibleCells()
        // reports.
        most = std::max(most, list->getInnerContainer()->getChildren().size());
    }
    // The loop stops short of 0, so the bottom end is set separately.
    list->setInnerContainerPosition(engine::Vec2(0.f, 0.f));
    frames(1);
    // 600 paid and 400 waiting friends end at index 999, which is the waiting friend number 399.
    EXPECT_EQ(list->visibleCells().back()->getIdx(), 999);
    EXPECT_EQ(countText(list->visibleCells().back(), "waiting 399"), 1);
    // A view can cut a cell at either edge, hence the 2 on top of the whole cells: a height of
    // 1000 holds 5 whole ones and may touch 7.
    EXPECT_LE(most, static_cast<std::size_t>(list->getContentSize().height / 188.f) + 2);
}

}  // namespace
}  // namespace ui_test
