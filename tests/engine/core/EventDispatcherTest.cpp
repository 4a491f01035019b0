// Touch delivery order, claiming and swallowing, listeners changed during
// delivery, availability of listeners, and custom events.
#include <string>
#include <vector>

#include "CoreFixture.h"

using namespace engine;

namespace {

// Feeds touches and custom events straight into the dispatcher and compares the log of handler
// calls with the expected order. The began handler's return value says whether the listener claims
// the touch. A listener that claims gets the later phases, and one that also swallows keeps the
// touch from those behind it. Listeners bound to a node follow its place in the scene, front to
// back; fixed priorities run before the scene when negative and after it when positive.
class EventDispatcherTest : public enginetest::CoreTest {
protected:
    EventDispatcher* dispatcher() { return director->getEventDispatcher(); }

    // A scene-graph listener on `node` that logs "<name>:<phase>" and claims
    // (and swallows) as asked.
    EventListenerTouchOneByOne* listen(Node* node, const std::string& name, bool claim, bool swallow) {
        auto* l = makeListener(name, claim, swallow);
        dispatcher()->addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }
    // Returns the listener unregistered, so a caller can choose how to add it.
    EventListenerTouchOneByOne* makeListener(const std::string& name, bool claim, bool swallow) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // name and claim are captured by value because the handlers run after this call has
        // returned.
        l->onTouchBegan = [this, name, claim](Touch*, Event*) {
            log.push_back(name + ":began");
            return claim;
        };
        l->onTouchMoved = [this, name](Touch*, Event*) { log.push_back(name + ":moved"); };
        l->onTouchEnded = [this, name](Touch*, Event*) { log.push_back(name + ":ended"); };
        l->onTouchCancelled = [this, name](Touch*, Event*) { log.push_back(name + ":cancelled"); };
        return l;
    }
    void tap() {
        dispatcher()->handleTouchBegin(10, 10);
        dispatcher()->handleTouchMove(12, 10);
        dispatcher()->handleTouchEnd(12, 10);
    }
    std::vector<std::string> log;
};

TEST_F(EventDispatcherTest, FrontMostListenerComesFirstAndFixedPrioritiesFrameTheSceneGraph) {
    Node* back = addNode();
    Node* front = addNode();
    Node* behindBack = Node::create();
    Node* aboveBack = Node::create();
    // A negative z puts a child behind its own parent, so it comes after back in the delivery.
    back->addChild(behindBack, -1);
    back->addChild(aboveBack, 1);
    Node* raised = Node::create();
    scene->addChild(raised, 5);
    scene->reorderChild(front, 0);  // counts as the latest arrival at z 0

    // The listeners are registered in an order that differs from the expected one, and none
    // claims, so the log shows how all eight are sorted.
    for (auto [node, name] : std::vector<std::pair<Node*, std::string>>{
             {back, "back"}, {front, "front"}, {behindBack, "behindBack"}, {aboveBack, "aboveBack"}, {raised, "raised"}})
        listen(node, name, false, false);
    dispatcher()->addEventListenerWithFixedPriority(makeListener("fixed+2", false, false), 2);
    dispatcher()->addEventListenerWithFixedPriority(makeListener("fixed-1", false, false), -1);
    dispatcher()->addEventListenerWithFixedPriority(makeListener("fixed-5", false, false), -5);

    dispatcher()->handleTouchBegin(10, 10);
    EXPECT_EQ(log, (std::vector<std::string>{"fixed-5:began", "fixed-1:began", "raised:began", "front:began",
                                             "aboveBack:began", "back:began", "behindBack:began", "fixed+2:began"}));
}

TEST_F(EventDispatcherTest, ClaimingAndSwallowing) {
    Node* back = addNode();
    Node* middle = addNode();
    Node* front = addNode();
    listen(back, "back", true, false);
    listen(middle, "middle", true, false);
    listen(front, "front", false, false);  // does not claim: sees began only
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"front:began", "middle:began", "back:began", "middle:moved",
                                             "back:moved", "middle:ended", "back:ended"}));

    log.clear();
    // The newest sibling at equal z is in front, so top is asked first and the three older
    // listeners, still registered, get nothing.
    listen(addNode(), "top", true, true);  // claims and swallows
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"top:began", "top:moved", "top:ended"}));
}

// front declines in began, so its swallow setting has no effect: back still gets the touch, and
// front gets no later phase.
TEST_F(EventDispatcherTest, SwallowingAppliesOnlyToClaimedTouches) {
    Node* back = addNode();
    Node* front = addNode();
    listen(back, "back", true, false);
    listen(front, "front", false, true);  // swallows, but did not claim
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"front:began", "back:began", "back:moved", "back:ended"}));
}

TEST_F(EventDispatcherTest, ListenersRemovedDuringDeliveryGetNothingMore) {
    Node* back = addNode();
    Node* front = addNode();
    auto* backListener = listen(back, "back", true, false);
    auto* frontListener = EventListenerTouchOneByOne::create();
    frontListener->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("front:began");
        // back is next in this same delivery and would have claimed; the removal must count at
        // once.
        dispatcher()->removeEventListener(backListener);
        // The function being executed belongs to this listener, so it has to stay alive until it
        // returns. Returning true brings no moved or ended, since the listener is gone by then.
        dispatcher()->removeEventListener(frontListener);  // itself, mid-call
        return true;
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(frontListener, front);
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"front:began"}));
    EXPECT_EQ(dispatcher()->getListenerCount(), 0u);
}

TEST_F(EventDispatcherTest, NodeDestroyedDuringDeliveryIsSafe) {
    Node* back = addNode();
    Node* front = addNode();
    listen(back, "back", true, false);
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) {
        back->removeFromParent();  // destroys back and its listener
        front->removeFromParent();  // and the node of the running listener
        return true;
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(l, front);
    // Before this step, nodes made by create() may still be held by a pending autorelease, and
    // removeFromParent would not destroy them.
    director->step(enginetest::kFrame);  // the scene is now the nodes' only owner
    tap();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(dispatcher()->getListenerCount(), 0u);
}

TEST_F(EventDispatcherTest, ListenersAddedDuringDeliveryStartWithTheNextEvent) {
    Node* node = addNode();
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) {
        // The log is empty in the first call alone, so one listener is added. Its node is the
        // newest and lies in front, yet it gets no phase of this touch, not even moved or ended.
        if (log.empty()) listen(addNode(), "late", true, false);
        log.push_back("first:began");
        return false;
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(l, node);
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"first:began"}));
    // late is now asked first and claims without swallowing, so the older listener still gets
    // began after it.
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"first:began", "late:began", "first:began", "late:moved", "late:ended"}));
}

TEST_F(EventDispatcherTest, HiddenDetachedAndPausedNodesGetNothing) {
    Node* hidden = addNode();
    hidden->setVisible(false);
    Node* hiddenParent = addNode();
    hiddenParent->setVisible(false);
    Node* underHidden = Node::create();
    hiddenParent->addChild(underHidden);
    Node* detached = Node::create();
    // It has no parent to own it; the reference taken here is given back by the release at the
    // end.
    detached->retain();
    Node* paused = addNode();
    paused->pause();
    // All four would claim and swallow, so one wrong delivery would both add entries and take the
    // touch away from visible.
    for (auto [node, name] : std::vector<std::pair<Node*, std::string>>{
             {hidden, "hidden"}, {underHidden, "underHidden"}, {detached, "detached"}, {paused, "paused"}})
        listen(node, name, true, true);
    Node* visible = addNode();
    auto* disabled = listen(addNode(), "disabled", true, true);
    disabled->setEnabled(false);
    listen(visible, "visible", true, false);
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"visible:began", "visible:moved", "visible:ended"}));

    // A node hidden after it claimed the touch gets no further phases of it.
    log.clear();
    dispatcher()->handleTouchBegin(1, 1);
    visible->setVisible(false);
    // visible has claimed this touch, but whether its node can receive is checked again for the
    // end phase.
    dispatcher()->handleTouchEnd(1, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"visible:began"}));
    detached->release();
}

TEST_F(EventDispatcherTest, TouchCarriesWorldLocations) {
    Node* node = addNode();
    std::vector<Vec2> seen;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch* t, Event* e) {
        EXPECT_EQ(e->getCurrentTarget(), node);
        seen.push_back(t->getLocation());
        return true;
    };
    // A move adds three entries. With the one from began, two moves make 7, and the second move
    // starts at index 4.
    l->onTouchMoved = [&](Touch* t, Event*) {
        seen.push_back(t->getPreviousLocation());
        seen.push_back(t->getStartLocation());
        seen.push_back(t->getDelta());
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(l, node);
    dispatcher()->handleTouchBegin(100, 200);
    dispatcher()->handleTouchMove(161, 200);
    dispatcher()->handleTouchMove(161, 150);
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[0], Vec2(100, 200));
    EXPECT_EQ(seen[4], Vec2(161, 200));   // previous of the second move
    EXPECT_EQ(seen[5], Vec2(100, 200));   // start
    EXPECT_EQ(seen[6], Vec2(0, -50));
}

TEST_F(EventDispatcherTest, CustomEventsReachListenersOfTheirNameWithThePayload) {
    std::vector<std::string> got;
    // Passed as an untyped pointer and cast back in the handler, so it has to be an int that lives
    // through the dispatch.
    int payload = 42;
    auto* money = dispatcher()->addCustomEventListener("RefreshMoney", [&](EventCustom* e) {
        got.push_back(e->getEventName() + ":" + std::to_string(*static_cast<int*>(e->getUserData())));
    });
    dispatcher()->addCustomEventListener("Other", [&](EventCustom*) { got.push_back("other"); });
    Node* node = addNode();
    dispatcher()->addEventListenerWithSceneGraphPriority(
        EventListenerCustom::create("RefreshMoney", [&](EventCustom*) { got.push_back("node"); }), node);
    Node* offstage = Node::create();
    offstage->retain();
    dispatcher()->addEventListenerWithSceneGraphPriority(
        EventListenerCustom::create("RefreshMoney", [&](EventCustom*) { got.push_back("offstage"); }), offstage);

    dispatcher()->dispatchCustomEvent("RefreshMoney", &payload);
    // The listener on node runs before the one from addCustomEventListener, though it was
    // registered later. The offstage node is not in the running scene, so its listener stays
    // silent.
    EXPECT_EQ(got, (std::vector<std::string>{"node", "RefreshMoney:42"}));
    got.clear();
    dispatcher()->removeEventListener(money);
    dispatcher()->removeCustomEventListeners("Other");
    dispatcher()->dispatchCustomEvent("RefreshMoney", &payload);
    // No listener is left for this name, so the dispatch adds nothing to got.
    dispatcher()->dispatchCustomEvent("Other");
    EXPECT_EQ(got, (std::vector<std::string>{"node"}));
    offstage->release();
}

}  // namespace
