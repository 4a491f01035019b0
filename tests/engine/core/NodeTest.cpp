// Scene-graph nodes: child order, life-cycle hooks, ownership, transforms and
// cascading colour.
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/actions/ActionInterval.h"

using namespace engine;

namespace {

// Builds small node trees on the fixture's live scene, changes them, and compares the result with
// lists and numbers worked out by hand. A node fresh from create() is held by the autorelease pool
// until a frame is stepped. Tests about ownership therefore step the director first, so that the
// reference under test is the last one, while the others step no frame and can keep using raw
// pointers. Two Node subclasses watch the life cycle from inside: one logs the order of the hooks,
// the other changes the child list during an exit.
class NodeTest : public enginetest::CoreTest {};

TEST_F(NodeTest, ChildrenSortByZAndKeepArrivalOrderAmongEquals) {
    Node* parent = addNode();
    std::vector<Node*> nodes;
    // The equal values are spread out, so a sort that is not stable would show. By index, -1 gives
    // 1, 4, then 0 gives 0, 2, 5, and 2 gives 3.
    for (int z : {0, -1, 0, 2, -1, 0}) {
        nodes.push_back(Node::create());
        parent->addChild(nodes.back(), z);
    }
    EXPECT_EQ(parent->getChildren(),
              (std::vector<Node*>{nodes[1], nodes[4], nodes[0], nodes[2], nodes[5], nodes[3]}));
    // A reordered child counts as the latest arrival among its new equals.
    nodes[0]->setLocalZOrder(-1);
    // Both moves join the end of their group: node 0 lands behind 1 and 4, node 3 behind 2 and 5.
    // The full list therefore reads the same as before.
    parent->reorderChild(nodes[3], 0);
    EXPECT_EQ(parent->getChildren(),
              (std::vector<Node*>{nodes[1], nodes[4], nodes[0], nodes[2], nodes[5], nodes[3]}));
    // Node 1 was the very first child. With z 0 it goes behind 2, 5 and 3, which makes it the last
    // of all.
    nodes[1]->setLocalZOrder(0);
    EXPECT_EQ(parent->getChildren().back(), nodes[1]);
}

TEST_F(NodeTest, LookupByTagAndNameAndParentLinks) {
    Node* parent = addNode();
    Node* a = Node::create();
    Node* b = Node::create();
    parent->addChild(a, 0, 5);
    parent->addChild(b, 0, "bee");
    EXPECT_EQ(parent->getChildByTag(5), a);
    EXPECT_EQ(parent->getChildByName("bee"), b);
    // A failed lookup gives null, also through the form that names the result type.
    EXPECT_EQ(parent->getChildByName<Node*>("none"), nullptr);
    EXPECT_EQ(b->getParent(), parent);
    EXPECT_EQ(b->getScene(), scene);
    parent->addChild(a);  // already has a parent: refused
    EXPECT_EQ(parent->getChildrenCount(), 2u);
    // The refused second add must leave the tag of the first one in place, or this removal would
    // find nothing and the count would stay above 0.
    parent->removeChildByTag(5);
    parent->removeChildByName("bee");
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

// Writes one line to a shared log for each life-cycle hook. The log belongs to the test and must
// outlive every hook call, since the node keeps a bare pointer to it.
class HookNode : public Node {
public:
    static HookNode* create(const std::string& name, std::vector<std::string>* log) {
        auto* node = createWithInit<HookNode>();
        node->_label = name;
        node->_log = log;
        return node;
    }
    // Each hook records whether the parent is running at that moment.
    void onEnter() override {
        // Recorded before the base call, because the base call is what reaches the children. The
        // other way round, the child's line would come before the parent's.
        record("enter");
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        record("entered");
        Node::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        record("exitStart");
        Node::onExitTransitionDidStart();
    }
    void onExit() override {
        record("exit");
        Node::onExit();
    }

private:
    void record(const char* hook) {
        // A node without a parent counts as having a stopped one, so a hook that ran after the
        // node was detached would also be marked in the log.
        const bool parentRunning = getParent() && getParent()->isRunning();
        _log->push_back(_label + ":" + hook + (parentRunning ? "" : " (parent stopped)"));
    }
    std::string _label;
    std::vector<std::string>* _log = nullptr;
};

TEST_F(NodeTest, EnterAndExitReachChildrenWhileTheParentRuns) {
    std::vector<std::string> log;
    auto* parent = HookNode::create("parent", &log);
    auto* child = HookNode::create("child", &log);
    parent->addChild(child);
    scene->addChild(parent);
    // No entry carries the "parent stopped" mark: a parent is already running when its child
    // enters.
    EXPECT_EQ(log, (std::vector<std::string>{"parent:enter", "child:enter", "parent:entered", "child:entered"}));
    EXPECT_TRUE(child->isRunning());
    log.clear();
    parent->removeFromParent();
    // On the way out the parent must still be running, and still linked, while the child exits.
    // Stopping or detaching it first would add the mark to these lines.
    EXPECT_EQ(log, (std::vector<std::string>{"parent:exitStart", "child:exitStart", "parent:exit", "child:exit"}));
    EXPECT_FALSE(child->isRunning());
}

// Counts its exits; the first one can take a sibling off the parent.
class ExitCounter : public Node {
public:
    static ExitCounter* create() { return createWithInit<ExitCounter>(); }
    void onExit() override {
        ++exits;
        // The field is cleared before the removal, so a further exit of this node would not try to
        // remove the same sibling again. The removal runs the sibling's own onExit while the
        // parent is still going through its children.
        if (Node* leaving = victim) {
            victim = nullptr;
            leaving->removeFromParent();
        }
        Node::onExit();
    }
    int exits = 0;
    Node* victim = nullptr;
};

TEST_F(NodeTest, AnExitThatRemovesASiblingReachesEveryChildOnce) {
    // Few children and more than a short list holds in place.
    for (const int count : {3, 12}) {
        SCOPED_TRACE(count);
        auto* parent = Node::create();
        // The references held here keep each child alive after the parent lets go of it, so its
        // counters can still be read.
        std::vector<RefPtr<ExitCounter>> children;
        for (int i = 0; i < count; ++i) {
            children.emplace_back(ExitCounter::create());
            parent->addChild(children.back().get());
        }
        // The first child takes off the last, which the parent's walk has not reached yet. That
        // child exits through its removal, and the walk must not count it a second time or miss
        // those in between.
        children.front()->victim = children.back().get();
        scene->addChild(parent);
        parent->removeFromParent();
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(children[i]->exits, 1) << "child " << i;
            EXPECT_FALSE(children[i]->isRunning()) << "child " << i;
        }
        EXPECT_EQ(children.back()->getParent(), nullptr);
        // Leaving the scene does not empty the parent: of 12 children, 11 remain. The pointer is
        // still valid here because no frame has been stepped since create().
        EXPECT_EQ(parent->getChildrenCount(), static_cast<std::size_t>(count - 1));
    }
}

TEST_F(NodeTest, RemovedChildIsReleasedAndPoolIsDrainedEachFrame) {
    bool childGone = false;
    bool orphanGone = false;
    auto* child = enginetest::TrackedNode::create(&childGone);
    enginetest::TrackedNode::create(&orphanGone);  // never kept
    scene->addChild(child);
    EXPECT_EQ(child->getReferenceCount(), 2u);  // the pool and the parent
    // The step drains the pool. The orphan loses its one reference and is destroyed, while the
    // child drops from 2 to 1, the parent's.
    director->step(enginetest::kFrame);
    EXPECT_TRUE(orphanGone);
    EXPECT_EQ(child->getReferenceCount(), 1u);
    // This gives up the last reference, so from here on the flag may be read but not the child.
    scene->removeChild(child);
    EXPECT_TRUE(childGone);
}

TEST_F(NodeTest, RemoveAllChildrenReleasesEachAndTheTreeBelow) {
    bool gone[3] = {false, false, false};
    Node* parent = addNode();
    auto* a = enginetest::TrackedNode::create(&gone[0]);
    auto* b = enginetest::TrackedNode::create(&gone[1]);
    b->addChild(enginetest::TrackedNode::create(&gone[2]));
    parent->addChild(a);
    parent->addChild(b);
    // Drops the pool's references, so that each node is held by its parent alone. Without the step
    // the flags would still be false after the removal.
    director->step(enginetest::kFrame);
    parent->removeAllChildren();
    EXPECT_TRUE(gone[0] && gone[1] && gone[2]);
}

TEST_F(NodeTest, UserObjectIsRetainedWhileSet) {
    bool gone = false;
    Node* node = addNode();
    node->setUserObject(enginetest::TrackedNode::create(&gone));
    // Once the pool has let go, the node's own reference is all that keeps the object alive.
    director->step(enginetest::kFrame);
    EXPECT_FALSE(gone);
    node->setUserObject(nullptr);
    EXPECT_TRUE(gone);
}

TEST_F(NodeTest, TransformsPlaceAnchorScaleAndClockwiseRotation) {
    Node* parent = addNode();
    parent->setPosition(100, 200);
    Node* node = Node::create();
    parent->addChild(node);
    node->setContentSize(Size(40, 20));
    node->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    node->setPosition(10, 10);
    // The anchor lies at (20, 10) inside the 40 x 20 node and is placed on (10, 10), so the
    // bottom-left corner falls on (-10, 0), which is (90, 200) in the world. The AR conversion
    // measures from the anchor instead: (110, 210).
    EXPECT_EQ(node->getBoundingBox(), Rect(-10, 0, 40, 20));
    EXPECT_TRUE(node->convertToWorldSpace(Vec2(0, 0)).equals(Vec2(90, 200)));
    EXPECT_TRUE(node->convertToWorldSpaceAR(Vec2(0, 0)).equals(Vec2(110, 210)));

    // Scaling works about the anchor. Its offset becomes (20 * 2, 10 * 0.5) = (40, 5), which moves
    // the corner to (10 - 40, 10 - 5) = (-30, 5).
    node->setScale(2.f, 0.5f);
    EXPECT_TRUE(node->getBoundingBox().origin.equals(Vec2(-30, 5)));
    EXPECT_FLOAT_EQ(node->getBoundingBox().size.width, 80.f);

    node->setScale(1.f);
    node->setRotation(90.f);  // clockwise: the node's +x points down
    // Ten units along the node's +x become ten units down from the anchor's world position: (110,
    // 210 - 10).
    const Vec2 right = node->convertToWorldSpaceAR(Vec2(10, 0));
    EXPECT_TRUE(right.equals(Vec2(110, 200)));
    const Vec2 p(123.f, 234.f);
    EXPECT_TRUE(node->convertToWorldSpace(node->convertToNodeSpace(p)).equals(p, 1e-3f));
    EXPECT_TRUE(node->convertToNodeSpaceAR(right).equals(Vec2(10, 0), 1e-4f));

    // The rotation is undone first, so that the box is the plain 40 x 20 again and can be compared
    // exactly.
    node->setRotation(0.f);
    node->setIgnoreAnchorPointForPosition(true);  // the position is the bottom-left corner
    EXPECT_EQ(node->getBoundingBox(), Rect(10, 10, 40, 20));
}

TEST_F(NodeTest, OpacityAndColourCascadeOnlyWhereEnabled) {
    Node* parent = addNode();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    parent->addChild(child);
    child->addChild(grandchild);
    child->setOpacity(128);
    parent->setOpacity(102);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);  // cascading is off by default

    parent->setCascadeOpacityEnabled(true);
    // Integer division rounds down: 128 * 102 / 255 is 51.2, shown as 51.
    EXPECT_EQ(child->getDisplayedOpacity(), 128 * 102 / 255);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255);  // the child does not pass it on
    child->setCascadeOpacityEnabled(true);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 128 * 102 / 255);
    parent->setOpacity(255);
    // The child's own 128 was never overwritten by the cascade, so it comes back in full once the
    // parent is opaque.
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getOpacity(), 128);

    parent->setCascadeColorEnabled(true);
    parent->setColor(Color3B(255, 0, 128));
    child->setColor(Color3B(100, 100, 100));
    EXPECT_EQ(child->getDisplayedColor(), Color3B(100, 0, 100 * 128 / 255));
    Node* late = Node::create();
    parent->addChild(late);  // a new child takes the cascaded values at once
    EXPECT_EQ(late->getDisplayedColor(), Color3B(255, 0, 128));
    // Moving a faded branch: it shows what its new parents pass on.
    child->retain();
    // Removal drops the parent's reference. The one taken above carries the child over to its next
    // parent, which then holds its own.
    child->removeFromParent();
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 128) << "no parent above the child any more";
    Node* faded = addNode();
    faded->setCascadeOpacityEnabled(true);
    faded->setOpacity(51);
    faded->addChild(child);
    child->release();
    // Rounded once per level: 128 * 51 / 255 is 25.6, so the child shows 25 and passes that on to
    // the grandchild, whose own opacity is 255.
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255 * (128 * 51 / 255) / 255);
    EXPECT_EQ(child->getDisplayedOpacity(), 128 * 51 / 255);
}

TEST_F(NodeTest, DestroyedNodeTakesItsListenersAndJobsWithIt) {
    auto* dispatcher = director->getEventDispatcher();
    Node* node = addNode();
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    dispatcher->addEventListenerWithSceneGraphPriority(
        EventListenerCustom::create("ping", [](EventCustom*) {}), node);
    // Repeats forever, so the job cannot run out by itself and a count of 0 below means that it
    // was removed.
    node->schedule([](float) {}, 0.f, REPEAT_FOREVER, 0.f, "job");
    EXPECT_EQ(dispatcher->getListenerCount(), 2u);
    scene->removeChild(node, false);  // no cleanup: only destruction removes them
    // The scene has let go already. Draining the pool releases the last reference and destroys the
    // node.
    director->step(enginetest::kFrame);
    EXPECT_EQ(dispatcher->getListenerCount(), 0u);
    EXPECT_EQ(director->getScheduler()->getJobCount(), 0u);
}

}  // namespace
