// Pages side by side in a horizontal scroll view, one shown at a time.
//
// Every page takes the view's size; page i stands at x = i * (width + items
// margin) in the inner container. A drag moves the pages with the finger; on
// release the view turns to the next page when the finger went left by more
// than the scroll threshold, to the previous one when it went right by more,
// and otherwise settles back on the current page, in each case animated.
//
// Page indices asked for outside the pages are clamped to the first or last
// page. The current page changes at once when a turn starts (so turns asked
// for in quick succession each go one page further), and each change made by a
// drag or by scrollToPage sends the page-turn event; setCurrentPageIndex jumps
// without an event.
#pragma once

#include <functional>
#include <vector>

#include "engine/ui/ScrollView.h"

namespace engine {

class PageView : public ScrollView {
public:
    enum class EventType { TURNING };
    using Callback = std::function<void(Ref* sender, EventType type)>;
    // Seconds an animated turn takes.
    static constexpr float kTurnTime = 0.3f;

    static PageView* create();
    bool init() override;

    void setContentSize(const Size& size) override;

    // Adds a page after the others; it takes the view's size.
    void addPage(Node* page);
    std::size_t getPageCount() const { return _pages.size(); }
    Node* getPage(std::size_t index) const { return index < _pages.size() ? _pages[index] : nullptr; }

    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }
    // How far a drag must go to turn a page; a quarter of the view's width
    // until one is set.
    void setCustomScrollThreshold(float threshold) { _threshold = threshold; }
    float getCustomScrollThreshold() const;

    // -1 while there is no page.
    int getCurrentPageIndex() const { return _currentPage; }
    // Shows the page at once.
    void setCurrentPageIndex(int index);
    // Turns to the page over kTurnTime.
    void scrollToPage(int index);

    void addEventListener(const Callback& callback) { _callback = callback; }

protected:
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

private:
    int clampIndex(int index) const;
    Vec2 pagePosition(int index) const;
    void layoutPages();
    void turnTo(int index);

    std::vector<Node*> _pages;
    float _itemsMargin = 0.f;
    float _threshold = -1.f;
    int _currentPage = -1;
    Callback _callback;
};

}  // namespace engine
