// Runs the actions of all nodes, once per frame.
//
// A running action retains its target. Targets are visited in the order in
// which they first got an action, and a target's actions in the order they were
// run. An action that finishes in a frame is stopped and no longer counted as
// soon as its step in that frame returns. Actions may be run and stopped from
// inside a running action (a CallFunc, say), on any target including the one
// being updated: actions run during the pass take their first step in the next
// frame, and stopped actions are stopped at once but released after the pass.
//
// A target's record is reached from the node itself (a running action through
// its target), so that nothing is looked up by address.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace engine {

class Action;
class Node;

// The manager's record of one target and its actions (opaque elsewhere).
struct ActionElement;

// Time of the action passes, for benchmarks: off unless one turns it on. The
// calls are the game's code and node removals run by actions (CallFunc,
// CallFuncN, RemoveSelf); the rest of a pass is the stepping of the actions.
struct ActionPassClock {
    static inline bool on = false;
    static inline int64_t passNanoseconds = 0;
    static inline int64_t callNanoseconds = 0;
    static int64_t now();
};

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
    ActionElement* makeElement(Node* target);
    void markDirty(ActionElement* element);
    void markRemoved(ActionElement* element, std::size_t index);
    void compactElement(ActionElement* element);
    void compact();
    void releaseGraveyard();

    std::vector<ActionElement*> _elements;  // in order of arrival
    std::vector<std::unique_ptr<ActionElement[]>> _elementBlocks;
    std::vector<ActionElement*> _spareElements;
    // Paused targets, for removeAllActions; each node also knows its own state.
    std::unordered_set<Node*> _pausedTargets;
    std::vector<ActionElement*> _dirtyElements;  // each once, while its dirty flag is set
    std::vector<ActionElement*> _compacting;
    std::vector<Action*> _graveyardActions;
    std::vector<Node*> _graveyardTargets;
    std::vector<Action*> _releasingActions;
    std::vector<Node*> _releasingTargets;
    bool _releasing = false;
    std::size_t _totalRunning = 0;
    bool _inUpdate = false;
};

}  // namespace engine
