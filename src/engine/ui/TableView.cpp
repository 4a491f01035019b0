/*
 * Keeps a table of running cell heights, so a container position can be turned into a range of
 * indices by binary search. updateCells queues the cells outside that range before it asks the
 * data source for new ones, which lets the same pass reuse them. The table holds a single zero
 * until reloadData fills it, so the list stays empty before that call.
 */
#include "engine/ui/TableView.h"

#include <algorithm>
#include <new>

namespace engine {

TableViewCell* TableViewCell::create() { return createWithInit<TableViewCell>(); }

TableView* TableView::create(TableViewDataSource* dataSource, const Size& size) {
    auto* table = new (std::nothrow) TableView();
    if (table != nullptr && table->initWithViewSize(dataSource, size)) {
        table->autorelease();
        return table;
    }
    delete table;
    return nullptr;
}

bool TableView::initWithViewSize(TableViewDataSource* dataSource, const Size& size) {
    // The data source is checked once here; the later calls use it without a check.
    if (dataSource == nullptr || !ScrollView::init()) return false;
    _dataSource = dataSource;
    setDirection(Direction::VERTICAL);
    setContentSize(size);
    // The per-frame update brings cells in during animated scrolls, which don't go through
    // onTouchMoved.
    scheduleUpdate();
    return true;
}

void TableView::reloadData() {
    for (TableViewCell* cell : std::vector<TableViewCell*>(_used)) moveToQueue(cell);
    _used.clear();
    const std::size_t count = _dataSource->numberOfCellsInTableView(this);
    // Heights 50, 70 and 60 give offsets 0, 50, 120, 180: one entry more than there are cells, the
    // last being the list's height.
    _offsets.assign(1, 0.f);
    float width = 0.f;
    for (std::size_t i = 0; i < count; ++i) {
        const Size cell = _dataSource->tableCellSizeForIndex(this, i);
        _offsets.push_back(_offsets.back() + cell.height);
        width = std::max(width, cell.width);
    }
    setInnerContainerSize(Size(width, _offsets.back()));
    jumpToTop();
    // Called directly, since update would skip the work when the position is unchanged although
    // the data is new.
    updateCells();
}

TableViewCell* TableView::dequeueCell() {
    if (_freed.empty()) return nullptr;
    // Holds the cell while pop_front drops the queue's reference.
    RefPtr<TableViewCell> cell = _freed.front();
    _freed.pop_front();
    // The caller holds it only until it hands it back from tableCellAtIndex.
    cell->retain();
    cell->autorelease();
    return cell.get();
}

TableViewCell* TableView::cellAtIndex(std::size_t idx) const {
    for (TableViewCell* cell : _used)
        if (cell->getIdx() == static_cast<long>(idx)) return cell;
    return nullptr;
}

std::size_t TableView::indexAtOffset(float offset) const {
    // _offsets is ascending; the cell i with _offsets[i] <= offset < _offsets[i + 1].
    const auto above = std::upper_bound(_offsets.begin(), _offsets.end(), offset);
    if (above == _offsets.begin()) return 0;
    // With those offsets, 50 finds 120 at position 2 and gives cell 1. An offset of 180 or more
    // gives 3, the cell count, which is why updateCells caps the result.
    return static_cast<std::size_t>(above - _offsets.begin()) - 1;
}

void TableView::moveToQueue(TableViewCell* cell) {
    // The queue takes its reference before removeChild gives up the parent's, which may be the
    // last one.
    _freed.emplace_back(cell);
    cell->setIdx(-1);
    getInnerContainer()->removeChild(cell);
}

void TableView::updateCells() {
    Node* inner = getInnerContainer();
    _laidOutAt = inner->getPosition();
    const std::size_t count = _offsets.size() - 1;
    const float height = inner->getContentSize().height;
    // The part of the list over the view, as distances from the list's top.
    const float from = height + _laidOutAt.y - getContentSize().height;
    // In a list 1000 high under a view 300 high, the top position y = -700 gives 0 to 300, and y =
    // 0 gives 700 to 1000.
    const float to = height + _laidOutAt.y;

    std::vector<TableViewCell*> kept;
    std::size_t first = 0;
    std::size_t last = 0;  // one past the last cell shown
    if (count > 0 && to > 0.f && from < _offsets.back()) {
        first = indexAtOffset(std::max(from, 0.f));
        last = std::min(count, indexAtOffset(to) + 1);
        // With the offsets 0, 50, 120, 180 and to = 120, last starts as 3; cell 2 begins right at
        // 120, so last becomes 2.
        if (_offsets[last - 1] >= to) --last;  // that cell only touches the view's bottom edge
    }
    for (TableViewCell* cell : _used) {
        const auto idx = static_cast<std::size_t>(cell->getIdx());
        if (idx >= first && idx < last) kept.push_back(cell);
        else moveToQueue(cell);
    }
    std::vector<TableViewCell*> shown;
    shown.reserve(last - first);
    // One forward walk is enough because _used, and so kept, is in index order.
    auto next = kept.begin();
    for (std::size_t idx = first; idx < last; ++idx) {
        if (next != kept.end() && static_cast<std::size_t>((*next)->getIdx()) == idx) {
            shown.push_back(*next++);
            continue;
        }
        TableViewCell* cell = _dataSource->tableCellAtIndex(this, idx);
        // A null cell leaves a gap, and its index is asked for again at the next updateCells.
        if (cell == nullptr) continue;
        cell->setIdx(static_cast<long>(idx));
        cell->setAnchorPoint(Vec2::ZERO);
        // Offsets count down from the top while y counts up, so the cell's lower edge is the
        // height less the next offset: 300 - 50 = 250 for cell 0 in a container 300 high.
        cell->setPosition(0.f, height - _offsets[idx + 1]);
        inner->addChild(cell);
        shown.push_back(cell);
    }
    _used = std::move(shown);
}

void TableView::update(float) {
    if (getInnerContainer()->getPosition() != _laidOutAt) updateCells();
}

void TableView::onTouchMoved(Touch* touch, Event* event) {
    ScrollView::onTouchMoved(touch, event);
    updateCells();
}

}  // namespace engine
