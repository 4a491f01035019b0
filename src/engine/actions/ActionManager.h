// Runs the actions of all nodes, once per frame.
//
// A running action retains its target. Targets are visited in the order in
// which they first got an action, and a target's actions in the order they were
// run. An action that finishes in a frame is stopped and no longer counted as
// soon as its step in that frame returns. Actions may be run and stopped from
// inside a running action (a CallFunc, say), on any target including the one
// being updated: actions run during the pass take their first step in the next
// frame, and stopped actions are stopped at once but released after the pass.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

class Action;
class Node;

class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Starts the action on the target. `paused` pauses the target (as pauseTarget).
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, const Node* target) const;
    // Actions of the target that have not finished or been stopped.
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    std::size_t getNumberOfRunningActions() const;
    // The target runs an action that ends by itself (anything but RepeatForever).
    bool hasEndingActions(const Node* target) const;

    // A paused target's actions are not stepped. The pause state is kept while
    // the target has no actions, until it is resumed.
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    // One action pass.
    void update(float dt);

private:
    struct Entry {
        Action* action;  // retained
        bool removed;
        bool fresh;      // run during the current pass
        bool endless;    // a RepeatForever, never done by itself
    };
    struct Element {
        Node* target;    // retained
        std::vector<Entry> entries;
        std::size_t running = 0;
        bool paused = false;
        bool dead = false;
        bool dirty = false;  // has removed entries
    };

    Element* findElement(const Node* target) const;
    void markDirty(Element* element);
    void markRemoved(Element* element, std::size_t index);
    void compactElement(Element* element);
    void compact();
    void releaseGraveyard();

    std::vector<std::unique_ptr<Element>> _elements;  // in order of arrival
    std::unordered_map<const Node*, Element*> _byTarget;
    std::unordered_set<const Node*> _pausedTargets;
    std::vector<Element*> _dirtyElements;  // each once, while its dirty flag is set
    std::vector<Element*> _compacting;
    std::vector<Action*> _graveyardActions;
    std::vector<Node*> _graveyardTargets;
    std::vector<Action*> _releasingActions;
    std::vector<Node*> _releasingTargets;
    bool _releasing = false;
    std::size_t _totalRunning = 0;
    bool _inUpdate = false;
};

}  // namespace engine
