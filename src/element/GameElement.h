// One piece or layer of the board: a sprite node that knows its kind, its status
// and its reward multiplier, and draws itself for them.
//
// The element itself draws nothing. Its picture is one child, the body (a
// sprite, or an empty sprite holding an animation file), built again by every
// setElementStatus together with the idle action that the board plays on it.
// Frame animations the element builds are shared through the service library's
// frame-animation cache under keys kept in the element's list; they leave the
// cache when the element is destroyed.
//
// Visual variety (start frames of looping animation files, ring angles, start
// delays) is drawn from the element's own generator, seeded once from the
// system random device when the element is constructed. The board logic never
// draws from it.
//
// The member functions live in several files: GameElement.cpp (state, rebuild,
// idle playing, badge, life cycle), FishVisuals.cpp, CreatureVisuals.cpp,
// LayerVisuals.cpp and Transitions.cpp.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "board/ElementType.h"
#include "engine/nodes/Sprite.h"

class GameScene;

namespace engine {
class Action;
class Animate;
class AnimationNode;
class FiniteTimeAction;
class Label;
}  // namespace engine

class GameElement : public engine::Sprite {
public:
    static GameElement* create();
    GameElement();
    ~GameElement() override;
    bool init() override;

    // The kind, then setElementStatus(status, false, 0).
    void setElement(ElementType type, int status);
    // Stores the status and rebuilds the visuals. `animated` and `kind` (the
    // piece's previous status: 7 when it thaws, 5 when a sad fish recovers, 0
    // otherwise) only choose the transition shown. Returns the idle action, or
    // null when the kind and status have none.
    engine::FiniteTimeAction* setElementStatus(int status, bool animated, int kind);
    // The multiplier badge: fish only (other kinds ignore the call). A fish of
    // status 0 or 6 with n > 0 shows n + 1; otherwise the multiplier becomes 0
    // and the badge goes.
    void setMultiple(int multiple);
    // Plays the idle action. restart: restarts a restartable idle action (a
    // ringed fish changes colour, a door swings, a belt steps, a sea-grass
    // stack's glow toggles). Otherwise plays a play-when-idle action, but only
    // when neither the body nor the element runs anything. Other combinations,
    // and elements without a body or an idle action, do nothing.
    void starAnimation(bool restart);

    ElementType getElementType() const { return _elementType; }
    int getElementStatus() const { return _elementStatus; }
    int getMultiple() const { return _multiple; }

    // The child showing the current status (null when the kind and status build
    // nothing), its idle action, and whether that action is restarted on demand.
    engine::Sprite* getBody() const { return _body.get(); }
    engine::FiniteTimeAction* getIdleAction() const { return _idleAction.get(); }
    bool isRestartable() const { return _restartable; }
    // Cache keys of the frame animations this element has registered.
    const std::vector<std::string>& getFrameAnimations() const { return _frameAnimations; }

    // An attached user-object node leaves its own parent, and the attachment is
    // cleared, before the element is removed or cleaned up.
    void removeFromParent();
    void removeFromParentAndCleanup(bool cleanup);
    void cleanup() override;

    // Name of the badge label.
    static constexpr const char* kMultipleMarkName = "MultipleMark";
    // Key of the one-shot start timer that some bodies carry.
    static constexpr const char* kAutoAnimateKey = "AutoAnimate";

private:
    // What a (kind, status) pair builds.
    struct Visual {
        engine::Sprite* body = nullptr;
        engine::FiniteTimeAction* idle = nullptr;
        bool restartable = false;
    };
    // An animation file played once as an idle action, and its start frame.
    struct OnceFile {
        std::string file;
        int startFrame = 0;
    };
    // The names a fish colour draws with, built once per colour.
    struct FishFrames {
        std::string plain;     // "target-<letter>.png"
        std::string sad;       // "weak-<letter>.png"
        std::string iced;      // "ice-<letter>.png"
        std::string lineGlow;  // "game_<letter>-l1.png"
        std::string bombGlow;  // "game_<letter>-l2.png"
        OnceFile idle;         // "base_<letter>.csb" from frame 0
    };

    // ---- GameElement.cpp ------------------------------------------------------
    void detachUserObject();
    Visual buildVisual(bool animated);
    // A sprite of the frame (an empty sprite, recorded as missing, when the
    // frame is unknown).
    static engine::Sprite* frameSprite(const std::string& frame);
    // An empty sprite of `size` (120 x 120 when zero) with cascading opacity,
    // the holder of an animation file.
    static engine::Sprite* emptyBody(engine::Size size = engine::Size::ZERO);
    // The animation file's node at the centre of `parent`, touch listeners
    // removed, cascading opacity on, its timeline standing at frame 0.
    static engine::AnimationNode* addFile(engine::Node* parent, const std::string& file);
    // Loops the timeline over [first, last] (the whole timeline when first < 0)
    // from a start frame drawn from the element's generator, so that equal
    // pieces do not move in step.
    void playLoop(engine::AnimationNode* node, int first = -1, int last = -1);
    // An empty body holding the animation file, looping.
    engine::Sprite* loopBody(const std::string& file, int first = -1, int last = -1,
                             engine::Size size = engine::Size::ZERO);
    // A frame animation of frames "name_1.png" .. "name_count.png" through the
    // shared cache, its key kept in the element's list.
    engine::Animate* frameAnimation(const std::string& name, int count, float delay);
    int randomInt(int lo, int hi);
    float randomFloat(float lo, float hi);
    // The level scene the element belongs to, or null.
    GameScene* levelScene() const;
    // The names of a fish kind's colour (names with an empty letter for other
    // kinds).
    static const FishFrames& fishFrames(ElementType type);

    // ---- FishVisuals.cpp --------------------------------------------------------
    Visual buildFish();
    // Idle action "once": the body hides while the animation file plays once from
    // `startFrame` at the element's centre (behind the body), then the file's
    // node goes and the body shows again. The body runs a long delay meanwhile.
    // `once` is referred to by the action and must live as long as the program
    // (a static table entry).
    engine::FiniteTimeAction* playFileOnce(const OnceFile& once);
    void addLineGlow(engine::Sprite* body, const std::string& glow, bool vertical);
    void addBombGlow(engine::Sprite* body, const std::string& glow);
    static engine::Sprite* addGlow(engine::Sprite* body, const std::string& frame);
    Visual buildRingFish();
    // A new colour for a ringed fish: a pick from the scene's fish colours with
    // the scene's generator; the present colour when there is no level scene.
    ElementType pickRingColour();

    // ---- CreatureVisuals.cpp ----------------------------------------------------
    // Pieces that stand on a cell: hedgehogs, sharks, crabs, eels, shells,
    // corals, eggs, coins, snails, butterflies, pearls, venom, octopuses,
    // jellyfish and fire stacks.
    Visual buildCreature();
    Visual buildFireStack();
    static engine::FiniteTimeAction* wobble();

    // ---- LayerVisuals.cpp --------------------------------------------------------
    // Layers of a cell: ice and snow, trails, sea grass, belts, portals, doors,
    // walls, the butterfly catcher and the pearl collector.
    Visual buildLayer(bool animated);
    Visual buildSeaGrassStack();
    Visual buildConveyorEnd();
    Visual buildChannel();
    Visual buildDoor();

    // ---- Transitions.cpp ----------------------------------------------------------
    // A fish whose status changed shows the old look fading out over the new one.
    void playFishTransition(int kind);

    ElementType _elementType = Random;
    int _elementStatus = 0;
    int _multiple = 0;

    engine::RefPtr<engine::Sprite> _body;
    engine::RefPtr<engine::FiniteTimeAction> _idleAction;
    // The run of a restartable idle action, kept so that a restart replaces it.
    engine::RefPtr<engine::Action> _idleRun;
    bool _restartable = false;
    // The multiplier badge while it is this element's child.
    engine::RefPtr<engine::Label> _badge;
    std::vector<std::string> _frameAnimations;
    std::minstd_rand _random;
};
