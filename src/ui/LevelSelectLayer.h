// The level select: levels nine to a page, reached ones shown open and
// tappable (a tap opens the level-start window), later ones locked; the player
// swipes the pages or steps through them with two arrows that repeat while
// held. The page label names the level numbers of the page shown.
#pragma once

#include "ui/PopupLayer.h"

namespace engine {
class PageView;
}  // namespace engine

class LevelSelectLayer : public PopupLayer {
public:
    static constexpr int kLevelsPerPage = 9;
    // Scheduled on a held arrow.
    static constexpr const char* kAutoDoKey = "AutoDo";

    // Over the game's levels.
    static LevelSelectLayer* create();
    // Over the first `levelCount` levels.
    static LevelSelectLayer* create(int levelCount);
    bool init(int levelCount);
    std::string dialogClassName() const override { return "LevelSelectLayer"; }

    // "%d - %d": the first and the ninth level number of the page shown.
    void refreshPageLabel();
    void preBtnTouchUpInside(engine::Ref* sender, int event);
    void nextBtnTouchUpInside(engine::Ref* sender, int event);
    // Arms the arrow's repeat: one page after 1 s, then one every 0.1 s.
    void preNextBtnTouchDown(engine::Ref* sender, int event);
    void preNextBtnTouchCancel(engine::Ref* sender, int event);
    void preNextBtnTouchUpOutside(engine::Ref* sender, int event);
    void settingBtnTouchUpInside(engine::Ref* sender, int event);

    engine::PageView* pageView() const { return _pageView; }
    engine::Label* pageLabel() const { return _pageLabel; }
    engine::Node* levelBox() const { return _levelBox; }
    engine::Button* previousArrow() const { return _previous; }
    engine::Button* nextArrow() const { return _next; }
    // The tile of a level index, null when it has none.
    engine::Node* tile(int level) const;

private:
    engine::Node* buildPage(int page, int levelCount, int reached);
    engine::Node* buildTile(int level, int reached);
    engine::Button* buildArrow(const char* picture, int tag, float x, const std::string& name,
                               void (LevelSelectLayer::*upInside)(engine::Ref*, int));
    // The arrow's step: the page before (tag 0) or after (tag 1) the one shown.
    void stepPage(engine::Ref* sender, int step);

    engine::Label* _pageLabel = nullptr;
    engine::PageView* _pageView = nullptr;
    engine::Node* _levelBox = nullptr;
    engine::Button* _previous = nullptr;
    engine::Button* _next = nullptr;
    std::vector<engine::Node*> _tiles;
};
