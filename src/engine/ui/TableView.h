// A vertical list of cells in a scroll view, asked of a data source: how many
// cells there are, how tall each is and the node of a cell. Only the cells
// over the view's rectangle are in the inner container; a cell that scrolls out
// goes to a queue of free cells, from which the data source takes one back
// (dequeueCell) when it builds the next, so a long list keeps a few nodes.
//
// The list is filled from the top: cell 0 stands at the top, and a list
// shorter than the view leaves the space at the bottom empty. A cell's node has
// its origin at the cell's lower left. The view is at its top after reloadData.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "engine/ui/ScrollView.h"

namespace engine {

class TableView;

class TableViewCell : public Node {
public:
    static TableViewCell* create();
    // The cell's index while it is in the list; -1 while it waits in the queue.
    long getIdx() const { return _idx; }
    void setIdx(long idx) { _idx = idx; }

private:
    long _idx = -1;
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual Size tableCellSizeForIndex(TableView* table, std::size_t idx) = 0;
    // A cell for the index: dequeueCell() when it gives one, else a new cell.
    virtual TableViewCell* tableCellAtIndex(TableView* table, std::size_t idx) = 0;
    virtual std::size_t numberOfCellsInTableView(TableView* table) = 0;
};

class TableView : public ScrollView {
public:
    // The data source is not owned; it must outlive the view (a dialog that is
    // its own data source does).
    static TableView* create(TableViewDataSource* dataSource, const Size& size);
    bool initWithViewSize(TableViewDataSource* dataSource, const Size& size);

    // Asks the data source again for everything; the view goes to the first cell.
    void reloadData();
    // A free cell to fill, or null.
    TableViewCell* dequeueCell();
    // The cell of the index while it is in the list, else null.
    TableViewCell* cellAtIndex(std::size_t idx) const;
    // Cells now in the list, in index order.
    const std::vector<TableViewCell*>& visibleCells() const { return _used; }
    std::size_t queuedCellCount() const { return _freed.size(); }

    // Brings the cells in line with the container's position (also done every
    // frame and on every drag step).
    void updateCells();

    void update(float dt) override;

protected:
    void onTouchMoved(Touch* touch, Event* event) override;

private:
    // The first index whose cell reaches below the distance from the top of
    // the list (cell i spans _offsets[i] .. _offsets[i + 1]).
    std::size_t indexAtOffset(float offset) const;
    void moveToQueue(TableViewCell* cell);

    TableViewDataSource* _dataSource = nullptr;
    std::vector<float> _offsets{0.f};
    std::vector<TableViewCell*> _used;
    std::deque<RefPtr<TableViewCell>> _freed;
    // Container position the cells were last laid out for.
    Vec2 _laidOutAt;
};

}  // namespace engine
