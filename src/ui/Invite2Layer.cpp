/*
 * Builds the full-screen invite window from top to bottom: a box to invite friends, a box with the
 * invite money and the way to its withdrawal, and a table of the friends. The money box is first
 * drawn from the local balance. Once everything stands, the server is asked for the state of the
 * withdrawal, and its answer either replaces the progress parts with a status line or reveals the
 * cash button. That button leads to InviteCashLayer, the invite button to InviteChooseLayer. The
 * table reads its rows from the copied friend list, which therefore has to be set before the table
 * loads.
 */
#include "engine/nodes/Label.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Button.h"
#include "player/AssistantUtils.h"
#include "services/AdUtils.h"
#include "services/CommonUtils.h"
#include "services/LocalLanguage.h"
#include "ui/HongBaoParts.h"
#include "ui/InviteCashLayer.h"
#include "ui/InviteLayers.h"

namespace {

using VeskoLibrary::LocalLanguage;

constexpr float kBoxWidth = 1000.f;
constexpr float kInviteBoxHeight = 440.f;
constexpr float kMoneyBoxHeight = 608.f;
constexpr float kBoxesApart = 40.f;
constexpr float kBoxMargin = 60.f;
constexpr float kMoneyY = 318.f;
constexpr float kLineY = 138.f;
const engine::Color3B kLineColour(180, 153, 255);
const engine::Size kCellSize(880.f, 188.f);
constexpr int kTimeout = 30;

std::string systemFont() { return VeskoLibrary::CommonUtils::getSystemFont(VeskoLibrary::SystemFontWeightMedium); }

// The stretchable centre of the picture is one unit square, so the corners keep their shape at
// whatever height is asked for.
engine::Scale9Sprite* createBox(float height) {
    engine::Scale9Sprite* box =
        engine::Scale9Sprite::createWithSpriteFrameName("window-invite-box.png", engine::Rect(49.5f, 49.5f, 1.f, 1.f));
    box->setPreferredSize(engine::Size(kBoxWidth, height));
    return box;
}

engine::Label* createCaption(const std::string& key, float size) {
    engine::Label* label = PopupLayer::createLabel("word1.fnt", LocalLanguage::localizedString(key), size);
    label->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_LEFT);
    return label;
}

// The bar towards the withdrawal: the back and, over it, the fill drawn into a
// picture that a bar progress timer shows `percent` of, from the left.
engine::Node* createProgressBar(float percent) {
    engine::Scale9Sprite* back = engine::Scale9Sprite::createWithSpriteFrameName(
        "window-invite-progress1.png", engine::Rect(19.f, 0.f, 1.f, 0.f));
    back->setPreferredSize(engine::Size(800.f, 30.f));

    engine::Scale9Sprite* fill = engine::Scale9Sprite::createWithSpriteFrameName(
        "window-invite-progress2.png", engine::Rect(15.f, 0.f, 1.f, 0.f));
    const engine::Size fillSize(792.f, 22.f);
    fill->setPreferredSize(fillSize);
    // Puts the fill's lower left corner on the picture's origin, so that it covers the picture
    // exactly; a centred anchor would leave three quarters of it outside.
    fill->setAnchorPoint(engine::Vec2::ANCHOR_BOTTOM_LEFT);
    // The fill is drawn once and never gets a parent, so this reference is what keeps it alive
    // until the drawing is done.
    const engine::RefPtr<engine::Node> fillHolder(fill);
    engine::RenderTexture* picture =
        engine::RenderTexture::create(static_cast<int>(fillSize.width), static_cast<int>(fillSize.height));
    // Without the picture the bar is shown as its empty back, so the caller always gets a node to
    // place.
    if (picture == nullptr) return back;
    picture->beginWithClear(0.f, 0.f, 0.f, 0.f);
    picture->visit(fill);
    picture->end();
    engine::ProgressTimer* bar =
        engine::ProgressTimer::create(engine::Sprite::createWithTexture(picture->getSprite()->getTexture()));
    if (bar == nullptr) return back;
    bar->setType(engine::ProgressTimer::Type::BAR);
    // The midpoint on the left edge and a change rate in x alone make the bar grow rightwards at
    // full height: 25 percent shows the left 198 of its 792 units.
    bar->setMidpoint(engine::Vec2(0.f, 0.5f));
    bar->setBarChangeRate(engine::Vec2(1.f, 0.f));
    bar->setPercentage(percent);
    bar->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE);
    // The middle of the 800 x 30 back, which leaves a rim of 4 around the 792 x 22 fill.
    bar->setPosition(400.f, 15.f);
    back->addChild(bar);
    return back;
}

}  // namespace

Invite2Layer* Invite2Layer::create(const std::vector<InviteInfo>& friends) {
    return engine::createWithInit<Invite2Layer>(friends);
}

bool Invite2Layer::init(const std::vector<InviteInfo>& friends) {
    if (!PopupLayer::init()) return false;
    _friends = friends;
    const engine::Size size = getContentSize();
    const float middle = size.width / 2;
    const engine::Button* back = buildFullScreenWindow(
        "closeBtnTouchUpInside", [this](engine::Ref* sender, int event) { closeBtnTouchUpInside(sender, event); });

    engine::Label* title = createLabel("word1.fnt", LocalLanguage::localizedString("InviteTitle"), 72.f);
    title->setPosition(middle, back->getPositionY());
    addChild(title);

    // The invite box: how many friends, and the way to invite more.
    engine::Scale9Sprite* inviteBox = createBox(kInviteBoxHeight);
    // Positions run down from the title, so moving one part moves those below it. With the title
    // at T, this box is centred on T - 315 and ends at T - 535; the money box then ends at T -
    // 1183.
    inviteBox->setPosition(middle, title->getPositionY() - 315.f);
    addChild(inviteBox);
    engine::Label* count = createLabel(
        "word1.fnt", LocalLanguage::localizedFormat("InviteNum", static_cast<double>(_friends.size())), 60.f);
    count->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_LEFT);
    count->setPosition(kBoxMargin, kInviteBoxHeight - 100.f);
    inviteBox->addChild(count);
    engine::Button* invite = createSlicedButton("btn-l-g.png", 85.5f, engine::Size(892.f, 172.f));
    engine::Label* inviteText = createLabel("word1.fnt", LocalLanguage::localizedString("Invite"), 80.f);
    inviteText->setPosition(446.f, 86.f);
    invite->addChild(inviteText);
    invite->setPosition(kBoxWidth / 2, 155.f);
    bindButton(invite, "inviteBtnTouchUpInside",
               [this](engine::Ref* sender, int event) { inviteBtnTouchUpInside(sender, event); });
    inviteBox->addChild(invite);

    // The money box: the invite money and how far it is to the withdrawal.
    engine::Scale9Sprite* moneyBox = createBox(kMoneyBoxHeight);
    const float inviteBoxBottom = inviteBox->getPositionY() - kInviteBoxHeight / 2;
    moneyBox->setPosition(middle, inviteBoxBottom - kBoxesApart - kMoneyBoxHeight / 2);
    addChild(moneyBox);
    _moneyBox = moneyBox;
    engine::Label* moneyCaption = createCaption("InviteTotalHongbao", 40.f);
    moneyCaption->setPosition(kBoxMargin, kMoneyBoxHeight - 80.f);
    moneyBox->addChild(moneyCaption);

    _cashButton = createSlicedButton("btn-s-g.png", 53.5f, engine::Size(240.f, 108.f));
    engine::Label* cashText = createLabel("word1.fnt", LocalLanguage::localizedString("Cash"), 48.f);
    cashText->setPosition(120.f, 54.f);
    _cashButton->addChild(cashText);
    _cashButton->setPosition(kBoxWidth - kBoxMargin - 120.f, kMoneyBoxHeight - 80.f);
    // Stays hidden until onCashStatus gets a reply that allows a withdrawal; a large enough local
    // balance does not show it.
    _cashButton->setVisible(false);
    bindButton(_cashButton, "cashBtnTouchUpInside",
               [this](engine::Ref* sender, int event) { cashBtnTouchUpInside(sender, event); });
    moneyBox->addChild(_cashButton);

    const float money = AssistantUtils::getInviteHongBao();
    const hongbao_parts::AmountWithUnit amount =
        hongbao_parts::addAmountWithUnit(moneyBox, hongbao_parts::money(money), 180.f, kBoxWidth / 2, kMoneyY);
    _money = amount.amount;
    _unit = amount.unit;

    // Decides which of the two lines is made. The other member is not set here, which is why
    // onCashStatus tests both before hiding them. A balance exactly at the threshold counts as
    // reached.
    const float missing = kCashThreshold - money;
    if (missing > 0.f) {
        engine::Label* tips = createLabel("word1.fnt", LocalLanguage::localizedString("InviteCashTips"), 40.f);
        tips->setColor(kLineColour);
        engine::Label* rest = createLabel("word1.fnt", LocalLanguage::localizedFormat("MoneyWithUnit", missing), 40.f);
        rest->setColor(engine::Color3B(255, 65, 51));
        const float tipsWidth = tips->getContentSize().width;
        const float restWidth = rest->getContentSize().width;
        // The two labels differ in colour but are centred as one line. With widths of 300 and 100
        // the node is 400 wide, the tips sit at 150 and the amount at 350.
        engine::Node* line = engine::Node::create();
        line->setContentSize(engine::Size(tipsWidth + restWidth, tips->getContentSize().height));
        line->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE);
        line->setPosition(kBoxWidth / 2, kLineY);
        tips->setPosition(tipsWidth / 2, line->getContentSize().height / 2);
        rest->setPosition(tipsWidth + restWidth / 2, line->getContentSize().height / 2);
        line->addChild(tips);
        line->addChild(rest);
        moneyBox->addChild(line);
        _shortfall = line;
    } else {
        engine::Label* status = createLabel("word1.fnt", LocalLanguage::localizedString("InviteCashStatus"), 40.f);
        status->setColor(kLineColour);
        status->setPosition(kBoxWidth / 2, kLineY);
        moneyBox->addChild(status);
        _status = status;
    }
    _progress = createProgressBar(money);
    _progress->setPosition(kBoxWidth / 2, 75.f);
    moneyBox->addChild(_progress);

    // The list of friends, down to the banner.
    const float moneyBoxBottom = moneyBox->getPositionY() - kMoneyBoxHeight / 2;
    // The panel's top is 40 below the money box and its height 80 less than the space above the
    // banner, so its lower edge ends 40 above the banner.
    const float panelHeight = moneyBoxBottom - 80.f - VeskoLibrary::AdUtils::bannerHeight();
    engine::Scale9Sprite* panel = createBox(panelHeight);
    panel->setOpacity(20);
    // Keeps the faint opacity on the box itself; otherwise the caption and the friends' rows would
    // fade with it.
    panel->setCascadeOpacityEnabled(false);
    panel->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_TOP);
    panel->setPosition(middle, moneyBoxBottom - kBoxesApart);
    addChild(panel);
    engine::Label* listCaption = createCaption("InviteRecord", 60.f);
    listCaption->setPosition(kBoxMargin, panelHeight - 90.f);
    panel->addChild(listCaption);
    _table = engine::TableView::create(this, engine::Size(kCellSize.width, panelHeight - 180.f));
    if (_table == nullptr) return false;
    _table->setPosition(kBoxMargin, 20.f);
    panel->addChild(_table);
    _table->reloadData();

    // Comes last because onCashStatus uses the labels, the bar and the button without testing
    // them. If the table could not be made, init has already returned and no request is sent.
    requestCashStatus();
    return true;
}

engine::Size Invite2Layer::tableCellSizeForIndex(engine::TableView*, std::size_t) { return kCellSize; }

std::size_t Invite2Layer::numberOfCellsInTableView(engine::TableView*) { return _friends.size(); }

engine::TableViewCell* Invite2Layer::tableCellAtIndex(engine::TableView* table, std::size_t idx) {
    engine::TableViewCell* cell = table->dequeueCell();
    if (cell == nullptr) cell = engine::TableViewCell::create();
    // A reused cell still holds the avatar and texts of the row it showed before.
    cell->removeAllChildren();
    cell->setContentSize(kCellSize);
    const InviteInfo& friendInfo = _friends[idx];
    const float y = kCellSize.height / 2;

    engine::Node* avatar = AssistantUtils::getUserImageNode(friendInfo.avatarUrl);
    if (avatar->getContentSize().width > 0.f) avatar->setScale(156.f / avatar->getContentSize().width);
    avatar->setPosition(78.f, y);
    cell->addChild(avatar);

    // The width limit of 320 ends the name at 520, leaving the rest of the row to the text on the
    // right. The name wraps within it and may break inside a word, as a nickname can be long and
    // without spaces.
    engine::Label* name =
        engine::Label::createWithSystemFont(friendInfo.nickname, systemFont(), 48.f, engine::Size(320.f, 0.f));
    name->setLineBreakWithoutSpace(true);
    name->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_LEFT);
    name->setPosition(200.f, y);
    cell->addChild(name);

    engine::Label* right =
        friendInfo.active
            ? engine::Label::createWithSystemFont(LocalLanguage::localizedFormat("MoneyWithUnit", friendInfo.amount),
                                                  systemFont(), 48.f)
            : engine::Label::createWithSystemFont(LocalLanguage::localizedString("UnActiveTips"), systemFont(), 36.f);
    right->setTextColor(friendInfo.active ? engine::Color4B(255, 244, 87, 255) : engine::Color4B(180, 153, 255, 255));
    right->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_RIGHT);
    right->setPosition(kCellSize.width, y);
    cell->addChild(right);
    return cell;
}

void Invite2Layer::requestCashStatus() {
    // The answer may come after this window has gone.
    const engine::RefPtr<Invite2Layer> self(this);
    AssistantUtils::connect(
        "hbcashstatus", {{"code", AssistantUtils::getUserCode()}},
        [self](bool ok, const std::string& body) { self->onCashStatus(ok, body); }, kTimeout);
}

void Invite2Layer::onCashStatus(bool ok, const std::string& body) {
    // A non-empty key means that there is a state to show, and it takes precedence: the method
    // then returns before it could reveal the cash button.
    const std::string statusKey = AssistantUtils::cashStatusKeyFromReply(ok, body);
    if (!statusKey.empty()) {
        // The withdrawal is under way or done: its state takes the place of the way towards it.
        _money->setString(hongbao_parts::money(kCashThreshold));
        // The new amount can be wider or narrower than the old, so the unit is moved to its right
        // edge again. With an amount 400 wide and a unit 100 wide, it goes 200 + 50 = 250 right of
        // the amount's centre.
        _unit->setPosition(_money->getPositionX() + _money->getContentSize().width / 2 +
                               _unit->getContentSize().width / 2,
                           _money->getPositionY() - 40.f);
        if (_shortfall != nullptr) _shortfall->setVisible(false);
        if (_status != nullptr) _status->setVisible(false);
        _progress->setVisible(false);
        // Made once, so a further answer would not stack a second label on the first; the text of
        // the first one stays.
        if (_cashStatus == nullptr) {
            _cashStatus = createLabel("word1.fnt", LocalLanguage::localizedString(statusKey), 40.f);
            _cashStatus->setColor(kLineColour);
            _cashStatus->setPosition(kBoxWidth / 2, kLineY);
            _moneyBox->addChild(_cashStatus);
        }
        return;
    }
    if (AssistantUtils::cashStatusAllowsWithdrawal(ok, body)) _cashButton->setVisible(true);
}

// The click sound is played by openOver, so it is not played here as well.
void Invite2Layer::inviteBtnTouchUpInside(engine::Ref*, int) { InviteChooseLayer::openOver(this); }

void Invite2Layer::cashBtnTouchUpInside(engine::Ref*, int) {
    AssistantUtils::playClickSound();
    // The balance is read anew at the tap and tested even though the server's answer revealed the
    // button. If it falls short, the player is told by how much and no cash screen opens.
    const float missing = kCashThreshold - AssistantUtils::getInviteHongBao();
    if (missing > 0.f) {
        AssistantUtils::showMsg(LocalLanguage::localizedFormat("CashLackOf", static_cast<double>(missing)), 1.5f);
        return;
    }
    if (InviteCashLayer* cash = InviteCashLayer::create()) addChild(cash);
}
