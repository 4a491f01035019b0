#include "engine/actions/ActionManager.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/Node.h"

namespace engine {

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() { removeAllActions(); }

ActionManager::Element* ActionManager::findElement(const Node* target) const {
    auto it = _byTarget.find(target);
    return it == _byTarget.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    if (paused) pauseTarget(target);
    Element* element = findElement(target);
    if (!element) {
        auto created = std::make_unique<Element>();
        element = created.get();
        element->target = target;
        element->paused = _pausedTargets.count(target) != 0;
        target->retain();
        _byTarget[target] = element;
        _elements.push_back(std::move(created));
    }
    for (const Entry& entry : element->entries)
        if (entry.action == action && !entry.removed) return;  // already running here

    action->retain();
    element->entries.push_back({action, false, _inUpdate, dynamic_cast<const RepeatForever*>(action) != nullptr});
    if (_inUpdate) markDirty(element);
    ++element->running;
    ++target->_runningActions;
    ++_totalRunning;
    action->startWithTarget(target);
}

void ActionManager::markRemoved(Element* element, std::size_t index) {
    Entry& entry = element->entries[index];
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
    Element* element = findElement(action->getOriginalTarget());
    if (!element) return;
    for (std::size_t i = 0; i < element->entries.size(); ++i) {
        if (element->entries[i].action == action && !element->entries[i].removed) {
            markRemoved(element, i);
            break;
        }
    }
    if (!_inUpdate) compact();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Element* element = findElement(target);
    if (!element) return;
    for (std::size_t i = 0; i < element->entries.size(); ++i) {
        const Entry& entry = element->entries[i];
        if (!entry.removed && entry.action->getTag() == tag) {
            markRemoved(element, i);
            break;
        }
    }
    if (!_inUpdate) compact();
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    Element* element = findElement(target);
    if (!element) return;
    for (std::size_t i = 0; i < element->entries.size(); ++i) {
        const Entry& entry = element->entries[i];
        if (!entry.removed && entry.action->getTag() == tag) markRemoved(element, i);
    }
    if (!_inUpdate) compact();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    // A target with no running action has nothing to stop here (the node's count
    // is kept with the entries), which spares the lookup when nodes go away.
    if (!target || target->_runningActions == 0) return;
    Element* element = findElement(target);
    if (!element) return;
    for (std::size_t i = 0; i < element->entries.size(); ++i) markRemoved(element, i);
    if (!_inUpdate) compact();
}

void ActionManager::removeAllActions() {
    for (auto& element : _elements) {
        if (element->dead) continue;
        for (std::size_t i = 0; i < element->entries.size(); ++i) markRemoved(element.get(), i);
    }
    _pausedTargets.clear();
    for (auto& element : _elements) element->paused = false;
    if (!_inUpdate) compact();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    const Element* element = findElement(target);
    if (!element) return nullptr;
    for (const Entry& entry : element->entries)
        if (!entry.removed && entry.action->getTag() == tag) return entry.action;
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const Element* element = findElement(target);
    return element ? element->running : 0;
}

std::size_t ActionManager::getNumberOfRunningActions() const { return _totalRunning; }

bool ActionManager::hasEndingActions(const Node* target) const {
    const Element* element = findElement(target);
    if (element == nullptr) return false;
    return std::any_of(element->entries.begin(), element->entries.end(),
                       [](const Entry& entry) { return !entry.removed && !entry.endless; });
}

void ActionManager::pauseTarget(Node* target) {
    if (!target) return;
    _pausedTargets.insert(target);
    if (Element* element = findElement(target)) element->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    // An element is paused exactly while its target is in the set.
    if (_pausedTargets.erase(target) == 0) return;
    if (Element* element = findElement(target)) element->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const { return _pausedTargets.count(target) != 0; }

void ActionManager::update(float dt) {
    _inUpdate = true;
    // Elements and entries added during the pass are appended; indices stay valid,
    // references do not, so everything is looked up by index.
    const std::size_t elementCount = _elements.size();
    for (std::size_t i = 0; i < elementCount; ++i) {
        Element* element = _elements[i].get();
        if (element->dead || element->paused || element->running == 0) continue;
        const std::size_t entryCount = element->entries.size();
        for (std::size_t j = 0; j < entryCount && !element->paused; ++j) {
            if (element->entries[j].removed || element->entries[j].fresh) continue;
            Action* action = element->entries[j].action;
            const bool endless = element->entries[j].endless;
            action->step(dt);
            if (!endless && !element->entries[j].removed && action->isDone()) markRemoved(element, j);
        }
    }
    _inUpdate = false;
    compact();
}

void ActionManager::markDirty(Element* element) {
    if (element->dirty) return;
    element->dirty = true;
    _dirtyElements.push_back(element);
}

void ActionManager::compactElement(Element* element) {
    auto& entries = element->entries;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].removed) {
            _graveyardActions.push_back(entries[i].action);
        } else {
            entries[i].fresh = false;
            entries[kept++] = entries[i];
        }
    }
    entries.resize(kept);
    element->dirty = false;
    if (entries.empty()) {
        element->dead = true;
        auto it = _byTarget.find(element->target);
        if (it != _byTarget.end() && it->second == element) _byTarget.erase(it);
        _graveyardTargets.push_back(element->target);
    }
}

void ActionManager::compact() {
    // Only elements whose entries changed (removed ones, or fresh flags to clear)
    // are visited.
    bool anyDead = false;
    _compacting.swap(_dirtyElements);
    for (Element* element : _compacting) {
        if (element->dirty && !element->dead) compactElement(element);
        anyDead = anyDead || element->dead;
    }
    _compacting.clear();
    if (anyDead)
        _elements.erase(std::remove_if(_elements.begin(), _elements.end(),
                                       [](const auto& element) { return element->dead; }),
                        _elements.end());
    releaseGraveyard();
}

void ActionManager::releaseGraveyard() {
    // Releasing may destroy nodes whose destructors come back here; the structures
    // are consistent by now, and whatever they add is released by the outermost
    // call, in its next round.
    if (_releasing) return;
    _releasing = true;
    while (!_graveyardActions.empty() || !_graveyardTargets.empty()) {
        _releasingActions.swap(_graveyardActions);
        _releasingTargets.swap(_graveyardTargets);
        for (Action* action : _releasingActions) action->release();
        for (Node* target : _releasingTargets) target->release();
        _releasingActions.clear();
        _releasingTargets.clear();
    }
    _releasing = false;
}

}  // namespace engine
