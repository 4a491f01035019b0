/*
 * Turns a drag or a page index into a position of the scroll view's inner container. A released
 * drag and scrollToPage both go through turnTo, which records the page, starts the scroll and then
 * calls the listener. Adding a page, resizing or changing the margin lays out all pages again and
 * puts the container on the current page without animation.
 */
#include "engine/ui/PageView.h"

#include <algorithm>

namespace engine {

PageView* PageView::create() { return createWithInit<PageView>(); }

bool PageView::init() {
    if (!ScrollView::init()) return false;
    setDirection(Direction::HORIZONTAL);
    return true;
}

void PageView::setContentSize(const Size& size) {
    ScrollView::setContentSize(size);
    layoutPages();
}

void PageView::addPage(Node* page) {
    if (page == nullptr) return;
    getInnerContainer()->addChild(page);
    _pages.push_back(page);
    if (_currentPage < 0) _currentPage = 0;
    layoutPages();
}

void PageView::setItemsMargin(float margin) {
    _itemsMargin = margin;
    layoutPages();
}

// Any negative value means unset, and 0 counts as set. A view 400 wide then has a threshold of
// 100.
float PageView::getCustomScrollThreshold() const { return _threshold >= 0.f ? _threshold : _contentSize.width / 4; }

void PageView::layoutPages() {
    if (getInnerContainer() == nullptr) return;
    const float step = _contentSize.width + _itemsMargin;
    for (std::size_t i = 0; i < _pages.size(); ++i) {
        _pages[i]->setIgnoreAnchorPointForPosition(false);
        _pages[i]->setAnchorPoint(Vec2::ZERO);
        _pages[i]->setContentSize(_contentSize);
        _pages[i]->setPosition(step * static_cast<float>(i), 0.f);
    }
    const float count = static_cast<float>(_pages.size());
    // There is one margin fewer than pages: three pages 400 wide with a margin of 20 take 420 * 3
    // - 20 = 1240.
    const float width = _pages.empty() ? 0.f : step * count - _itemsMargin;
    setInnerContainerSize(Size(width, _contentSize.height));
    // Resizing the container only clamps its old position; this also lines it up with the page and
    // stops a running turn.
    if (_currentPage >= 0) setInnerContainerPosition(pagePosition(_currentPage));
}

int PageView::clampIndex(int index) const {
    if (_pages.empty()) return -1;
    return std::clamp(index, 0, static_cast<int>(_pages.size()) - 1);
}

Vec2 PageView::pagePosition(int index) const {
    // With the sizes above, page 2 is at -840, exactly the lowest position the clamp allows (400 -
    // 1240).
    return Vec2(-static_cast<float>(index) * (_contentSize.width + _itemsMargin), 0.f);
}

void PageView::setCurrentPageIndex(int index) {
    _currentPage = clampIndex(index);
    if (_currentPage >= 0) setInnerContainerPosition(pagePosition(_currentPage));
}

void PageView::scrollToPage(int index) { turnTo(clampIndex(index)); }

void PageView::turnTo(int index) {
    if (index < 0) return;
    const bool changed = index != _currentPage;
    _currentPage = index;
    scrollToPosition(pagePosition(index), kTurnTime);
    if (changed && _callback) {
        // The callback may drop the last outside reference to the view, so this one holds it until
        // the callback returns.
        RefPtr<PageView> keepAlive(this);
        _callback(this, EventType::TURNING);
    }
}

bool PageView::onTouchBegan(Touch* touch, Event* event) { return !_pages.empty() && ScrollView::onTouchBegan(touch, event); }

void PageView::onTouchEnded(Touch* touch, Event*) {
    const float moved = locationInView(touch->getLocation()).x - locationInView(touch->getStartLocation()).x;
    const float threshold = getCustomScrollThreshold();
    int target = _currentPage;
    if (moved < -threshold) target = _currentPage + 1;
    else if (moved > threshold) target = _currentPage - 1;
    // Past either end the target clamps back to the current page, so turnTo scrolls back without
    // an event.
    turnTo(clampIndex(target));
}

void PageView::onTouchCancelled(Touch*, Event*) { turnTo(_currentPage); }

}  // namespace engine
