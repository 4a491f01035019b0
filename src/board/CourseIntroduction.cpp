// The introduction of the kinds this level shows the player for the first
// time: a dimmed overlay with one row per kind (the piece and its text) that
// any touch dismisses, after which play starts.
#include <algorithm>
#include <cstdio>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/LayerColor.h"
#include "engine/scene/Director.h"
#include "player/CourseUtils.h"
#include "services/LocalLanguage.h"

namespace {

// Leads from the built level to readyPlay, with or without an overlay on the way.
// startIntroduction first lets the special props run and is called again by their callback; then
// it either starts play directly or shows the rows laid out by createIntroductionContent. In that
// case play waits for the end of a touch, which removes the overlay.
constexpr float kPieceColumn = 120.f;  // width of the piece column
constexpr float kTextLeft = 150.f;     // left edge of the texts
constexpr float kRowGap = 40.f;
constexpr int kOverlayOrder = 999;

}  // namespace

engine::Node* GameScene::createIntroductionContent() {
    // A copy is sorted, so courseElements keeps its order; entries of the same kind stay in the
    // order they had.
    std::vector<Entry> entries = courseElements;
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.kind < b.kind; });

    const float width = CourseUtils::getCourseContentWidth();
    engine::Node* content = engine::Node::create();
    float top = 0;
    float height = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        // `kind` and `status` say what is drawn, while entry.kind stays as it was for the text key
        // and the offsets below. SadFish and ColorfulFish are modifiers without a piece of their
        // own, so a red fish stands in for them.
        int kind = entry.kind;
        int status = 0;
        if (kind == SadFish) {
            kind = FishRed;
            status = FishStatus::Sad;
        } else if (kind == ColorfulFish) {
            kind = FishRed;
            status = FishStatus::ColoredRing;
        } else if (kind == IceBlock) {
            // Ice has two pictures and two texts: status 3 or more is shown as 5, anything lower
            // as 2.
            status = entry.status > 2 ? 5 : 2;
        }

        GameElement* piece = GameElement::create();
        piece->setElement(static_cast<ElementType>(kind), status);
        const float pieceWidth = piece->getContentSize().width * piece->getScaleX();
        // Only pieces that are too wide are shrunk. One 180 units wide at scale 0.9 gets 0.9 * 120
        // / 180 = 0.6 and fills the column exactly.
        if (pieceWidth > kPieceColumn) piece->setScale(piece->getScale() * kPieceColumn / pieceWidth);

        char key[64];
        // The key joins the listed kind with the drawn status, so a sad fish asks for
        // Course_Element_7_5, not 1_5.
        std::snprintf(key, sizeof key, "Course_Element_%d_%d", entry.kind, status);
        engine::Label* label =
            engine::Label::createWithBMFont("word1.fnt", VeskoLibrary::LocalLanguage::localizedString(key));
        label->setBMFontSize(42);
        label->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_LEFT);
        // The font size has to be set before this measurement, and the limit before the row height
        // is taken, so that wrapped lines are counted.
        if (label->getContentSize().width > width - kTextLeft) label->setMaxLineWidth(width - kTextLeft);

        const float rowHeight = std::max(120.f, label->getContentSize().height);
        const float y = top - rowHeight / 2;
        piece->setPosition(60.f, y);
        label->setPosition(kTextLeft, y);
        // These two pieces draw below their own centre; lower them to line up.
        if (entry.kind == Line) piece->setPositionY(y - 60.f);
        if (entry.kind == BlackPearlCollector) piece->setPositionY(y - 35.f);
        content->addChild(piece);
        content->addChild(label);

        // The gap is counted only between rows: two rows of 120 give a height of 280, although
        // `top` has moved down by 320.
        height += rowHeight + (i > 0 ? kRowGap : 0.f);
        top -= rowHeight + kRowGap;
    }
    content->setContentSize(engine::Size(width, height));
    // Centre the rows on the node's origin.
    for (engine::Node* child : content->getChildren()) {
        // Rows were laid downwards from 0. With two rows of 120, the centres at -60 and -220 move
        // up by 140 to 80 and -80.
        child->setPosition(child->getPosition() + engine::Vec2(-width / 2, height / 2));
    }
    return content;
}

void GameScene::startIntroduction() {
    // The level's special prop, when the player took it, comes first.
    if (!props.specialPropsBegun) {
        // The callback enters this method again, so specialPropsBegun must be set by then or the
        // props would be run once more.
        runSpecialProps([this] { startIntroduction(); });
        return;
    }
    if (courseElements.empty()) {
        readyPlay();
        return;
    }
    engine::Node* content = createIntroductionContent();
    introductionLayer = engine::LayerColor::create(engine::Color4B(0, 0, 0, 153));
    addChild(introductionLayer, kOverlayOrder);
    engine::Node* box = CourseUtils::createCourseBoxNode(content, true, true);
    // Without a box the dimmed layer still stands and takes the touch, so the level can go on.
    if (box != nullptr) {
        const engine::Size size = introductionLayer->getContentSize();
        box->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE);
        box->setPosition(size.width / 2, size.height / 2);
        introductionLayer->addChild(box);
    }

    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // Returning true claims the touch, which is what brings its end to the handler below.
    listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    listener->onTouchEnded = [this](engine::Touch*, engine::Event*) {
        // Several fingers can each claim a touch; the first to lift starts play, and this test
        // stops the others from starting it again.
        if (introductionLayer == nullptr) return;
        introductionLayer->removeFromParent();
        introductionLayer = nullptr;
        readyPlay();
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                                 introductionLayer);
}
