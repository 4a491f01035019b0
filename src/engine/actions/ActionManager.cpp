/*
 * Steps the running actions of all nodes and keeps the records that tie them to their targets.
 * addAction appends an entry to the target's record and update steps the entries by index.
 * Removing an action stops it and marks its entry, which stays in place until compact drops it and
 * retires records left empty. During a pass compaction waits for the end, so positions hold under
 * the loop. References to dropped actions and targets are given up last, in releaseGraveyard,
 * because that can run node destructors that call back in.
 */
#include "engine/actions/ActionManager.h"

#include <algorithm>
#include <chrono>

#include "engine/actions/Action.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

struct ActionEntry {
    Action* action;  // retained
    bool removed;
    bool fresh;      // run during the current pass
    bool endless;    // a RepeatForever, never done by itself
};

}  // namespace

// One target with its actions in the order they were run. The first few entries
// are held in the record itself, which fills a cache line.
struct ActionElement {
    static constexpr uint32_t kInline = 2;

    ActionElement() = default;
    // A copy's entries pointer would still lead into the inline array of the record it was copied
    // from.
    ActionElement(const ActionElement&) = delete;
    ActionElement& operator=(const ActionElement&) = delete;
    ~ActionElement() {
        if (entries != inlineEntries) delete[] entries;
    }

    ActionEntry& operator[](std::size_t i) { return entries[i]; }
    const ActionEntry* begin() const { return entries; }
    const ActionEntry* end() const { return entries + size; }

    // Doubles the storage when full: the third entry moves the two inline ones to a heap array of
    // 4, the fifth to one of 8. Growing invalidates references to entries, but not their indices.
    void push(const ActionEntry& entry) {
        if (size == capacity) {
            auto* larger = new ActionEntry[capacity * 2];
            std::copy(entries, entries + size, larger);
            if (entries != inlineEntries) delete[] entries;
            entries = larger;
            capacity *= 2;
        }
        entries[size++] = entry;
    }

    Node* target = nullptr;  // retained
    ActionEntry* entries = inlineEntries;
    uint32_t size = 0;
    uint32_t capacity = kInline;
    // Entries not marked removed; size also counts the marked ones until compaction.
    uint32_t running = 0;
    bool paused = false;
    bool dead = false;
    bool dirty = false;  // has removed entries, or fresh ones to clear
    ActionEntry inlineEntries[kInline] = {};
};

namespace {

// Records are made in blocks, so that targets that arrive together lie together.
constexpr std::size_t kElementBlock = 64;

}  // namespace

int64_t ActionPassClock::now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() { removeAllActions(); }

// Takes a spare record, or makes a block of them first. The target is retained until
// compactElement passes that reference to the graveyard. Blocks stay until the manager goes, so
// pointers to records remain valid while _elements grows.
ActionElement* ActionManager::makeElement(Node* target) {
    if (_spareElements.empty()) {
        _elementBlocks.push_back(std::make_unique<ActionElement[]>(kElementBlock));
        ActionElement* block = _elementBlocks.back().get();
        // Pushed from last to first, so that pop_back hands out block[0], then block[1], in memory
        // order.
        for (std::size_t i = kElementBlock; i-- > 0;) _spareElements.push_back(&block[i]);
    }
    ActionElement* element = _spareElements.back();
    _spareElements.pop_back();
    element->target = target;
    // The entry array and its capacity are left as they are, so a reused record keeps the room it
    // has grown.
    element->size = 0;
    element->running = 0;
    // The node may have been paused while it had no record.
    element->paused = target->_actionsPaused;
    element->dead = false;
    element->dirty = false;
    target->retain();
    target->_actionElement = element;
    _elements.push_back(element);
    return element;
}

// Running an action again on a target where it still runs does nothing more than apply the pause.
// One stopped earlier in the same pass can be added again: its old entry is marked removed and
// holds its own reference.
void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    if (paused) pauseTarget(target);
    ActionElement* element = target->_actionElement;
    if (!element) element = makeElement(target);
    for (const ActionEntry& entry : *element)
        if (entry.action == action && !entry.removed) return;  // already running here

    action->retain();
    // The fresh flag matters for a target the pass has yet to reach: its entry count is read on
    // arrival and would already include this entry.
    element->push({action, false, _inUpdate, action->getKind() == ActionKind::RepeatForever});
    // Compaction clears the fresh flag; without this the action would be skipped in later passes
    // too.
    if (_inUpdate) markDirty(element);
    ++element->running;
    ++target->_runningActions;
    ++_totalRunning;
    action->startWithTarget(target);
}

// Does nothing for an entry already marked, so callers may run over all entries without lowering
// the counts twice. The action stays retained by its entry, and stop() comes after the counts are
// settled.
void ActionManager::markRemoved(ActionElement* element, std::size_t index) {
    ActionEntry& entry = (*element)[index];
    if (entry.removed) return;
    entry.removed = true;
    --element->running;
    --element->target->_runningActions;
    --_totalRunning;
    markDirty(element);
    entry.action->stop();
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    // An action that is not running has no target, and one that is keeps its
    // target alive.
    if (!action->getTarget()) return;
    ActionElement* element = action->getTarget()->_actionElement;
    if (!element) return;
    for (std::size_t i = 0; i < element->size; ++i) {
        if ((*element)[i].action == action && !(*element)[i].removed) {
            markRemoved(element, i);
            break;
        }
    }
    // Outside a pass this may drop the last reference to the action or its target, so neither is
    // used afterwards.
    if (!_inUpdate) compact();
}

// Stops at most one action, the earliest run of those with the tag.
void ActionManager::removeActionByTag(int tag, Node* target) {
    ActionElement* element = target ? target->_actionElement : nullptr;
    if (!element) return;
    for (std::size_t i = 0; i < element->size; ++i) {
        const ActionEntry& entry = (*element)[i];
        if (!entry.removed && entry.action->getTag() == tag) {
            markRemoved(element, i);
            break;
        }
    }
    if (!_inUpdate) compact();
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    ActionElement* element = target ? target->_actionElement : nullptr;
    if (!element) return;
    for (std::size_t i = 0; i < element->size; ++i) {
        const ActionEntry& entry = (*element)[i];
        if (!entry.removed && entry.action->getTag() == tag) markRemoved(element, i);
    }
    if (!_inUpdate) compact();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    // A target with no running action has nothing to stop here (the node's count
    // is kept with the entries).
    if (!target || target->_runningActions == 0) return;
    ActionElement* element = target->_actionElement;
    if (!element) return;
    for (std::size_t i = 0; i < element->size; ++i) markRemoved(element, i);
    if (!_inUpdate) compact();
}

void ActionManager::removeAllActions() {
    for (ActionElement* element : _elements) {
        if (element->dead) continue;
        for (std::size_t i = 0; i < element->size; ++i) markRemoved(element, i);
    }
    // This also reaches paused targets that have no record and so are not in _elements.
    for (Node* target : _pausedTargets) target->_actionsPaused = false;
    _pausedTargets.clear();
    for (ActionElement* element : _elements) element->paused = false;
    if (!_inUpdate) compact();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    const ActionElement* element = target ? target->_actionElement : nullptr;
    if (!element) return nullptr;
    for (const ActionEntry& entry : *element)
        if (!entry.removed && entry.action->getTag() == tag) return entry.action;
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const ActionElement* element = target ? target->_actionElement : nullptr;
    return element ? element->running : 0;
}

std::size_t ActionManager::getNumberOfRunningActions() const { return _totalRunning; }

bool ActionManager::hasEndingActions(const Node* target) const {
    const ActionElement* element = target ? target->_actionElement : nullptr;
    if (element == nullptr) return false;
    return std::any_of(element->begin(), element->end(),
                       [](const ActionEntry& entry) { return !entry.removed && !entry.endless; });
}

void ActionManager::pauseTarget(Node* target) {
    if (!target) return;
    if (!target->_actionsPaused) {
        target->_actionsPaused = true;
        // The set does not retain the node, so a paused node must leave it before it is destroyed.
        _pausedTargets.insert(target);
    }
    if (ActionElement* element = target->_actionElement) element->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    // An element is paused exactly while its target is.
    if (!target || !target->_actionsPaused) return;
    target->_actionsPaused = false;
    _pausedTargets.erase(target);
    if (ActionElement* element = target->_actionElement) element->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const { return target && target->_actionsPaused; }

namespace {

// isDone(), directly for the interval actions of the known kinds.
bool isFinished(const Action* action) {
    const ActionKind kind = action->getKind();
    if (kind == ActionKind::Other || kind == ActionKind::RepeatForever) return action->isDone();
    // The cast relies on every kind except Other and RepeatForever belonging to an ActionInterval;
    // a new kind that does not must be sent through isDone() above.
    return static_cast<const ActionInterval*>(action)->hasReachedEnd();
}

}  // namespace

void ActionManager::update(float dt) {
    const int64_t start = ActionPassClock::on ? ActionPassClock::now() : 0;
    _inUpdate = true;
    // Elements and entries added during the pass are appended; indices stay valid,
    // references do not, so everything is looked up by index.
    const std::size_t elementCount = _elements.size();
    for (std::size_t i = 0; i < elementCount; ++i) {
        // The next targets' records and first actions are asked for from
        // memory while this one is stepped.
        if (i + 3 < elementCount) __builtin_prefetch(_elements[i + 3]);
        // Reads a record that was asked for one turn earlier: at i = 5 record 8 is fetched, and
        // record 7, fetched at i = 4, gives its first action.
        if (i + 2 < elementCount && _elements[i + 2]->size > 0) __builtin_prefetch((*_elements[i + 2])[0].action);
        ActionElement* element = _elements[i];
        if (element->dead || element->paused || element->running == 0) continue;
        const std::size_t entryCount = element->size;
        // The pause is checked before each entry, so an action that pauses its own target holds
        // back the target's remaining actions in this same pass.
        for (std::size_t j = 0; j < entryCount && !element->paused; ++j) {
            if ((*element)[j].removed || (*element)[j].fresh) continue;
            // Copied out of the entry, because the step may run more actions on this target and so
            // move the entries.
            Action* action = (*element)[j].action;
            const bool endless = (*element)[j].endless;
            action->step(dt);
            // The entry is looked up again because the step may have stopped its own action.
            if (!endless && !(*element)[j].removed && isFinished(action)) markRemoved(element, j);
        }
    }
    // Cleared before compacting, so that removals made by node destructors are compacted at once
    // and do not wait for the next pass.
    _inUpdate = false;
    compact();
    if (ActionPassClock::on) ActionPassClock::passNanoseconds += ActionPassClock::now() - start;
}

void ActionManager::markDirty(ActionElement* element) {
    if (element->dirty) return;
    element->dirty = true;
    _dirtyElements.push_back(element);
}

// Closes the gaps in place and keeps the order: of A, B (removed), C, the entry C moves to index
// 1, size becomes 2, and B's action goes to the graveyard with the reference its entry held.
void ActionManager::compactElement(ActionElement* element) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < element->size; ++i) {
        ActionEntry& entry = (*element)[i];
        if (entry.removed) {
            _graveyardActions.push_back(entry.action);
        } else {
            entry.fresh = false;
            (*element)[kept++] = entry;
        }
    }
    element->size = static_cast<uint32_t>(kept);
    element->dirty = false;
    if (kept == 0) {
        element->dead = true;
        // From here on a new action on this node gets a new record, at the end of the visiting
        // order.
        if (element->target->_actionElement == element) element->target->_actionElement = nullptr;
        _graveyardTargets.push_back(element->target);
    }
}

void ActionManager::compact() {
    // Only elements whose entries changed (removed ones, or fresh flags to clear)
    // are visited.
    bool anyDead = false;
    // The swap leaves an empty list for new marks, and both vectors keep their storage.
    _compacting.swap(_dirtyElements);
    for (ActionElement* element : _compacting) {
        if (element->dirty && !element->dead) compactElement(element);
        anyDead = anyDead || element->dead;
    }
    _compacting.clear();
    if (anyDead) {
        std::size_t kept = 0;
        for (ActionElement* element : _elements) {
            if (element->dead) {
                element->target = nullptr;
                // A record becomes spare in the sweep that drops it from _elements; spare any
                // earlier, it could be listed twice.
                _spareElements.push_back(element);
            } else {
                _elements[kept++] = element;
            }
        }
        _elements.resize(kept);
    }
    releaseGraveyard();
}

void ActionManager::releaseGraveyard() {
    // Releasing may destroy nodes whose destructors come back here; the structures
    // are consistent by now, and whatever they add is released by the outermost
    // call, in its next round.
    if (_releasing) return;
    _releasing = true;
    while (!_graveyardActions.empty() || !_graveyardTargets.empty()) {
        // The lists being walked are separate from the ones destructors may add to, as growing a
        // vector during its own loop would invalidate the iterators.
        _releasingActions.swap(_graveyardActions);
        _releasingTargets.swap(_graveyardTargets);
        // Actions go before targets, so the targets retired with them are still held while the
        // actions are released.
        for (Action* action : _releasingActions) action->release();
        for (Node* target : _releasingTargets) target->release();
        _releasingActions.clear();
        _releasingTargets.clear();
    }
    _releasing = false;
}

}  // namespace engine
