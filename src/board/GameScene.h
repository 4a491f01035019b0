// The level scene: the board model of one level, its set-up from the level
// file, and the predicates the move logic asks about kinds and cells.
//
// Geometry: the board is width x height cells of 120 units; a cell's index is
// row * width + col, row 0 at the bottom, column 0 at the left. Cell centres are
// given in the coordinates of the board layer, whose origin is the bottom-left
// corner of cell 0.
//
// The member functions live in several files by concern: SceneSetup.cpp
// (create, init, the order of the set-up), LevelReading.cpp (the level file and
// its objects), BoardBuilding.cpp (cells, derived structures), BoardDisplay.cpp
// (layers and nodes), BoardPredicates.cpp, PathSearch.cpp and
// CourseIntroduction.cpp; readyPlay lives with the level flow.
#pragma once

#include <functional>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "board/BoardState.h"
#include "board/ElementType.h"
#include "board/MoveState.h"
#include "engine/base/Types.h"
#include "engine/scene/Scene.h"
#include "level/DisplayNodes.h"
#include "level/LevelFlowState.h"
#include "props/PropsState.h"
#include "turn/TurnState.h"
#include "ui/ButtonHandlers.h"

class GameElement;

namespace engine {
class FiniteTimeAction;
class Label;
class LayerColor;
class Event;
class Node;
class TMXTiledMap;
class Touch;
class Ref;
}  // namespace engine

class GameScene : public engine::Scene, public NamedButtonsOwner {
public:
    using Block = BoardState::Block;
    using FallStep = MoveState::FallStep;
    using FallScript = MoveState::FallScript;
    using LevelOutcome = LevelFlowState::LevelOutcome;

    // The scene's state, by concern; each struct is declared in the folder
    // that owns it.
    BoardState board;       // cells, kinds, structures (board/BoardState.h)
    BoardLayers layers;     // the board's nodes (board/BoardState.h)
    MoveState move;         // selection, clearing pass, fall, hint (board/MoveState.h)
    TurnState turn;         // end-of-move flags and counters (turn/TurnState.h)
    PropsState props;       // special prop, armed prop (props/PropsState.h)
    LevelFlowState flow;    // moves, targets, outcome (level/LevelFlowState.h)
    DisplayNodes hud;       // the head-up display's nodes (level/DisplayNodes.h)

    // One thing a level-file object puts on a cell, in file order.
    struct Entry {
        int kind = 0;
        int status = 0;
        int group = 0;
    };

    // A new scene for the 0-based level index, set up from "level_%d.tmx.bin"
    // (number level + 1). Null when the file is missing, is not a map, or the
    // level names no fish colour.
    static GameScene* create(int level, bool withLevelProp);
    using engine::Scene::init;
    bool init(int level, bool withLevelProp);
    // Why the last create() on this thread gave nothing: the level file, the
    // map reader's own reason, or what the board lacks. Empty after a success.
    static const std::string& setUpFault();

    // The largest board a level may have, in cells each way.
    static constexpr int kMaxBoardSide = 24;
    // The map of level file "level_%d.tmx.bin" (number level + 1), or of map
    // text, checked as set-up needs it (cells, tile size, the "Elements"
    // group, at most kMaxBoardSide cells each way); autoreleased. Null with
    // the reason in `fault` otherwise.
    static engine::TMXTiledMap* readLevelMap(int level, std::string& fault);
    static engine::TMXTiledMap* levelMapFromText(const std::string& text, std::string& fault);

    // ---- kind predicates ----------------------------------------------------
    static bool isFishElement(ElementType type);
    static bool isMainElement(ElementType type);
    static bool isCanMoveByPlayer(ElementType type);
    static bool isCanForceMove(ElementType type);

    // ---- cell predicates ----------------------------------------------------
    // Index of the cell under a point of the board layer, or -1 past the last
    // cell. Callers test first that the point lies inside the board layer.
    int getBlockIndex(const engine::Vec2& point) const;
    // The player may pick up the piece of this cell.
    bool isBlockIndexEnable(int index) const;
    bool isBlockClosedDoor(const Block& block) const;
    // No wall stands between the two cells (adjacency is not tested).
    bool isCanSwap(int a, int b) const;

    // ---- path searches (depth first; extend path in place) ------------------
    bool findSnailWay(std::vector<int>& path, const std::unordered_set<int>& trailCells,
                      const std::unordered_set<int>& trailEnds) const;
    // belts and ends map a cell to its direction (GEOrientation value).
    bool findConveyor(std::vector<int>& path, const std::unordered_map<int, int>& belts,
                      const std::unordered_map<int, int>& ends) const;

    // ---- start of play --------------------------------------------------------
    // The hand-over to the first move: the level's start sequence has finished.
    void readyPlay();

    // Kinds to introduce to the player in this level (kind, status, group), in
    // reading order; the overlay that shows them while it is up.
    std::vector<Entry> courseElements;
    engine::LayerColor* introductionLayer = nullptr;
    // The rows of the introduction, sorted by kind and centred on the node's origin.
    engine::Node* createIntroductionContent();

    // ---- match detection and clearing
    // What a cell lines up with: -1 when it cannot be part of a run (a hole, no
    // piece, a closed door, a colour bomb, an iced fish, any kind but fish and
    // hedgehogs); cells of equal keys match (fish by colour, hedgehogs by stage).
    int matchKey(const Block& block) const;
    // The cell can be part of a run (its key is not -1).
    bool isMatchable(const Block& block) const { return matchKey(block) >= 0; }
    // Collects the run that starts at `start` and goes right (horizontal) or up.
    // Nothing is added when `start` is already visited; every accepted cell joins
    // both lists. Fish match by colour; hedgehogs only at the same stage.
    void findClearBlocks(bool horizontal, int start, std::vector<int>& visited, std::vector<int>& run) const;
    // The runs of the whole board, crossings merged: horizontal-only, vertical-only
    // and crossed groups (crossing cell first). Reads the board only.
    struct MatchGroups {
        std::vector<std::vector<int>> horizontal;
        std::vector<std::vector<int>> vertical;
        std::vector<std::vector<int>> crossed;
        bool empty() const { return horizontal.empty() && vertical.empty() && crossed.empty(); }
    };
    MatchGroups findMatchGroups() const;
    // Finds and merges every run, plays the combo sound, marks the groups for
    // clearing and starts the pass. `a` and `b` are the swapped cells, or -1 when
    // the board is checked after a refill. Sets `busy`; returns whether anything
    // matched.
    bool clearCheck(int a, int b);
    // Marks a cell for the pass; a special on it goes off at once. A cell fires
    // at most once per pass.
    void checkWillClear(int cell);
    // Empties the per-pass state; without `keep` also the per-move state.
    void resetForClear(bool keep);
    // kind 0 horizontal groups, 1 vertical, 2 crossed.
    void clearingBlocks(const std::vector<std::vector<int>>& groups, int kind, int a, int b);
    // Fires a special of `kind` (1 row line, 2 column line, 3 colour bomb, 4 bomb)
    // at `cell`; `piece` chooses the colour of a colour bomb (null: the colour of
    // the piece in the cell; a colour bomb: every colour).
    void specialWillClear(int kind, int cell, GameElement* piece = nullptr);
    // A blast over the cells within Manhattan distance `radius`.
    void superBombWillClear(int cell, int radius);
    // A special is about to hit the cell: its sea grass goes (counted) and a sad,
    // ringed, iced or electrified fish becomes plain.
    void readyForFishClear(Block& block);
    // Starts the clearing pass (per-frame job "WaitReadyForClear", replacing a
    // pending one): it waits until the top layer runs no action, then clears the
    // marked cells, puts the new specials on the board and hands over to clearOver.
    void doClear(bool notMove);
    // The pass itself, run once the effects have ended.
    void runClearingPass(bool notMove);
    // Hand-over to the end-of-move resolution (defined with it). Every hand-over
    // is counted in clearOverCalls, and lastClearOverNotMove keeps the argument
    // of the last one, so that tests see where a pass ended.
    void clearOver(bool notMove);


private:
    // Inserts into willClear and notes the cell in _willClearJournal when new.
    bool addWillClear(int cell);
    void clearLine(bool horizontal, int cell);
    void clearHedgehogGroup(const std::vector<int>& group, int anchor);
    void createSpecial(int anchor, int status);
    void colourBombEffect(int cell, GameElement* bombPiece);
    void placeNewSpecials();
    void dropNewSpecials();
    std::vector<int> _willClearJournal;

public:

    // ---- obstacle hits, targets, falling and refill
    // One hit on the cell's piece. `direct` is true when the cell itself is
    // cleared (its piece is not a fish), false when a match was made next to it;
    // a closed door protects only from the second kind. A cell takes at most one
    // hit per hit set (one set per clearing pass).
    void clearingAffect(int cell, std::unordered_set<int>& hitSet, bool direct);
    // Wears the layers under a piece that has just been cleared: the first ice
    // layer loses a stage (or goes when it has none left); with no ice, a dark
    // snail-trail layer lights up.
    void iceOrSnailWayClear(std::vector<GameElement*>& layers);
    // Removes and counts every ice and sea-grass layer of the cell (and, with the
    // flag, its eel house); dark snail-trail layers light up.
    void subElementsClearAll(Block& block, bool withEelHouse);
    // The piece leaves the board. Unless `sad`, it counts towards its target
    // (also beyond the required number) and flies to the target icon; otherwise
    // a removal effect plays where it stood. The caller empties its cell.
    void realizeTarget(GameElement* piece, bool sad);

    // The cell's piece may leave the cell downwards.
    bool isCanForFull(const Block& block) const;
    // A piece may move from one cell into the other; a move through a portal
    // ignores walls and may enter an exit mouth.
    bool isCanAutoMoveTo(int from, int to, bool viaPortal) const;
    // The cell can pass a piece down into the cell below it.
    bool isNearbyCanForFull(int cell) const;

    // The fall phase. collectGrownPieces takes fully grown hedgehogs, eggs and
    // crabs off the board (counted). computeFall sweeps the board until nothing
    // moves, filling fallScripts; runFall then plays every script at once on the
    // element layer and calls `then` when the slowest piece has landed.
    // fallPhase does the three in order.
    void collectGrownPieces();
    void computeFall();
    void runFall(const std::function<void()>& then);
    void fallPhase(const std::function<void()>& then);

    // What is wrong with the board model, one line per fault; empty when the
    // board is sound. Meant for a board at rest (between moves).
    std::string checkBoardInvariants() const;

    // Random helpers over `random`: a uniform integer in [lo, hi], and one
    // Fisher-Yates pass (each position but the last swaps with a later or the
    // same one).
    int randomInt(int lo, int hi);
    void shuffleCells(std::vector<int>& cells);
    // A kind for a new piece, drawn from elementTypes weighted by elementRates.
    ElementType drawRefillKind();

    // Effects on the top layer: the node runs the action, as an action of the
    // top layer (so that the clearing pass waits for it), and is removed at its
    // end. playFrameEffect shows a numbered frame sequence at a board point.
    void runTopLayerEffect(engine::Node* node, engine::FiniteTimeAction* action);
    // The same for a node that only stays for a time.
    void runTopLayerEffect(engine::Node* node, float seconds);
    engine::Node* playFrameEffect(const std::string& name, int frames, float delay, const engine::Vec2& position);

    // Forgets a piece that leaves the board in the per-move lists.
    void forgetElement(GameElement* element);

    // An effect that will still change the board when it ends (a burning fire
    // stack, a fireball in flight) holds the element layer busy, so that the
    // board does not settle before it: each hold is released once.
    void holdSettle();
    void releaseSettle();

private:
    void hitFish(Block& block);
    void hitIceBlock(Block& block);
    void hitEel(Block& block, std::unordered_set<int>& hitSet);
    void fireShell(Block& block);
    void growCoral(Block& block);
    void burnFireStack(Block& block);
    void burnOutFireStacks();
    void throwFireball(const engine::Vec2& from, int target);
    void fireballHit(int target);
    void spawnJellyfish(Block& block, std::unordered_set<int>& hitSet);
    void collectPiece(Block& block);
    void removeFromBoard(GameElement* element);
    void playRemovalEffect(ElementType kind, const engine::Vec2& position);
    void flyTargetIcon(ElementType kind, const engine::Vec2& worldPosition);
    engine::Vec2 targetIconWorldPosition(ElementType kind) const;
    void updateTargetDisplay(ElementType kind);
    bool isSuppliedThroughPortal(int exitCell, int depth) const;
    // The other mouth of the portal whose `role` mouth is `cell`, or -1.
    int portalPartner(int cell, ChannelType role) const;
    bool isNearbyCanForFull(int cell, int depth) const;
    // Portal mouths, closed doors and sea grass of a cell, as bits: read from
    // the layers, or from what readLayerFlags noted at the start of a phase.
    uint8_t layerFlags(const Block& block) const;
    void readLayerFlags();
    bool isPortalEntry(const Block& block) const;
    bool isPortalExit(const Block& block) const;
    bool noWallBetween(int a, int b) const;
    bool sweepCell(Block& block);
    void touchCell(int cell);
    void touchSuppliers(int cell, int portals);
    // The script of the piece standing in the cell, started when it has none.
    FallScript& scriptAt(int cell, GameElement* piece);
    GameElement* createRefillPiece(const Block& block);

    // Per fall phase: the layer bits of every cell (empty outside a phase), the
    // script of the piece in each cell (-1: none yet), the portal passages
    // made (piece, entry cell) and the new pieces per column.
    std::vector<uint8_t> _layerFlags;
    std::vector<int> _scriptAtCell;
    std::vector<std::pair<GameElement*, int>> _portalExits;
    std::vector<int> _columnSpawns;
    std::vector<std::vector<FallStep>> _spareSteps;
    // Per fall phase: the cells the next visits of the sweep must not skip.
    std::vector<uint8_t> _fallPending;
    int _settleHolds = 0;

public:
    void onEnterTransitionDidFinish() override;

private:
    // Set-up steps; each returns false when the level cannot be played.
    bool readProperties(engine::TMXTiledMap* map);
    void createBlocks();
    void readElements(engine::TMXTiledMap* map, std::unordered_map<int, std::vector<Entry>>& cells,
                      std::vector<std::vector<int>>& bigObstacles);
    void askCourse(const Entry& entry);
    void buildCells(const std::unordered_map<int, std::vector<Entry>>& cells);
    void buildCell(int index, const std::vector<Entry>& entries);
    void buildBigObstacles(const std::vector<std::vector<int>>& bigObstacles);
    void electrifyEelNeighbours();
    void findSnailWays();
    void findConveyors();
    void buildDisplay();
    void attachBoardTouch();
    void startIntroduction();

    // Per set-up bookkeeping, dropped when the set-up ends.
    std::unordered_set<int> _trailCells;
    std::unordered_set<int> _trailEnds;
    std::unordered_map<int, int> _beltCells;
    std::unordered_map<int, int> _beltEnds;
    std::vector<int> _eelNeighbours;
    bool _startSequenceBegun = false;

public:
    // ---- touch input, swapping, hints and reshuffle
    // Board touches (TouchInput.cpp). A touch is taken only when the board is
    // not busy and the touch starts on a cell of the board.
    bool onBoardTouchBegan(engine::Touch* touch, engine::Event* event);
    void onBoardTouchMoved(engine::Touch* touch, engine::Event* event);
    void onBoardTouchEnded(engine::Touch* touch, engine::Event* event);
    // The selection: the blinking mark on the picked piece.
    void selectBlock(int index);
    void deselectBlock();
    static constexpr const char* kSelectedMarkName = "SelectedMark";

    // Starts a move between two neighbouring cells (Swapping.cpp): the pieces
    // trade places and, once they have landed, the move is resolved, combined
    // or taken back. A wall between them only bumps them.
    void swapBlock(int from, int to);
    // The landing step of two specials, or of a colour bomb with a fish
    // (SpecialCombos.cpp); false when the pair makes an ordinary move. `target`
    // is the cell the player's piece moved into.
    bool swapSpecialCombination(int a, int b, int target);
    // The move counts: one move is spent (the force prop is disarmed instead)
    // and the hint timer stops.
    void completeMove();

    // Hands the next move to the player (Hints.cpp): finds the best move, praises
    // the finished one and arms the repeating hint; reshuffles when no move is left.
    void autoTipsCheck();
    // The best move on the board: the two cells of a special combination, or the
    // cells of the largest line a swap makes, with the cell of the piece to move
    // in place of the cell it moves into. Empty when no move exists.
    std::unordered_set<int> findHintSet() const;
    // The praise word of a move of `combos` clearing passes (none below 3).
    void showPraise(int combos);
    static constexpr const char* kAutoTipsKey = "AutoTips";
    static constexpr const char* kPraiseName = "Praise";

    // Reshuffles the board (Reshuffle.cpp): one kind is laid out so that a single
    // swap lines it up, the other movable pieces are shuffled, and the board is
    // resolved again. When no kind can be laid out the level is lost. `announce`
    // tells the player that the board had no move left.
    void blockRefresh(bool announce);
    // A piece a reshuffle may move: a fish that is not iced, or a hedgehog, that
    // the player may pick.
    bool isRefreshMovable(int index) const;
    // A binomial(trials, 1/2) variate from `random`.
    int binomialDraw(int trials);

private:
    void landSwap(int a, int b, int target);
    void exchangePieces(int a, int b);
    void clearBombLineBand(bool rows, int a, int b, int target);
    void colourBombWithSpecial(int bombCell, int otherCell);
    void showHints(const std::unordered_set<int>& cells);
    void refreshImpossible();

public:
    // ---- end-of-move resolution
    // The turn functions live in src/turn/: ClearOver.cpp (clearOver and the
    // settle step), ResolutionPhases.cpp (the order of the phases), one file per
    // obstacle family, BonusTime.cpp and LevelFlow.cpp.
    //
    // After every clear the board settles (clearOver schedules the settle step
    // under kWaitClearingKey; it waits until no piece moves, then lets pieces fall
    // and refill) and the resolution step runs its phases: new matches, layer
    // effects on fish, snails, the obstacle turn, black pearls, dark trails,
    // conveyor belts, arriving eels, targets and bonus time. A phase that changes
    // the board starts the next cycle with clearOver and ends the step.
    static constexpr const char* kWaitClearingKey = "WaitClearing";
    static constexpr const char* kWaitElementsActionKey = "WaitElementsAction";
    static constexpr const char* kButterflyEscapeKey = "ProtectButterflyFailed";
    // The settle step, tried every frame until the board is still.
    void settleBoard();
    // The resolution step that follows a settle.
    void resolveMove();

    // The level flow's entry points (LevelFlow.cpp). changeGameSteps adds to the
    // moves left and refreshes the label (blinking at five moves or fewer).
    // showOver (out of moves with targets open) and gamePass (targets reached,
    // bonus time over) record the outcome, and so does the butterfly escape.
    void changeGameSteps(int delta);
    void showOver();
    void gamePass();

private:
    // Neighbours inside the board in the order left, right, below, above.
    std::vector<int> sideNeighbours(int cell) const;
    // The trail cells' first lit trail layer turns dark again.
    void darkenSnailWays();
    void applyLayerEffects();
    bool crawlSnails();
    void runSnailCrawl(int from, const std::vector<int>& crawl, bool fast, bool reachesEnd, int respawn);
    void finishSnailCrawl(GameElement* snail, int from, int last, bool reachesEnd, int respawn);
    bool obstacleTurn();
    bool moveButterflies(const std::vector<int>& cells);
    void butterflyEscape(GameElement* butterfly);
    void playButterflyCapture(GameElement* butterfly);
    bool moveSharks(const std::vector<int>& cells);
    void showSharkEating(GameElement* shark, GameElement* fish);
    bool moveJellyfish(const std::vector<int>& cells);
    bool spreadVenom(std::vector<int> spreaders);
    bool shootSeaGrass(const std::vector<int>& stacks);
    bool collectBlackPearls();
    bool shiftConveyors();
    void settleArrivedEels();
    bool targetsComplete() const;
    void announceBonus();
    void resolveBonus();
    void bonusShot(int cell);

public:
    // ---- props
    // The props and their effects live in src/props/ (PropsArming.cpp,
    // PropsUse.cpp, AnchorNetMagic.cpp, SpecialProps*.cpp) and the props bar in
    // src/level/PropsBar.cpp. The force prop only arms here: the swap code
    // follows forceMode.
    //
    // The props bar of the head-up display: five buttons tagged 1 to 5
    // (PropsType::Anchor to PropsType::Shuffle), one fifth of the scene width
    // apart around its centre, their tops at `top` on the scene; 30 units lower
    // on a level with black-pearl collectors when the display is not a full-screen
    // one. Built once; a later call does nothing.
    void createPropsBar(float top);
    // A props-bar button was tapped (its tag is the prop): disarms what is armed
    // and, unless that was the tapped prop, opens the prop's video dialog.
    void propsBtnTouchUpInside(engine::Ref* sender, int event);
    // Disarms every prop, then arms `type` when it has a bar button (None only
    // disarms). Arming marks the button with the looping "PropsUseMark".
    void propsSelect(PropsType type);
    // The player has earned the prop: the shuffle acts at once, the others are armed.
    void useProps(int type);
    // The prop armed now, None when none is.
    PropsType armedProp() const;
    static constexpr const char* kPropsUseMarkName = "PropsUseMark";

    // Targeting of the armed anchor, net or magic: whether the prop may act on
    // the cell, and the prop acting on it. propsTargetCell fires the armed prop
    // on an accepted cell (installed as propTargeting).
    bool isAnchorTarget(int cell) const;
    bool isNetTarget(int cell) const;
    bool isMagicTarget(int cell) const;
    bool propsTargetCell(int cell);
    void fireAnchor(int cell);
    void fireNet(int cell);
    void fireMagic(int cell);

    // The level-start sequence of the special prop: with the level's prop taken,
    // a dimmed overlay shows the prop's tools at the board centre, their
    // animation, the prop's effect on the board, and goes; then `then` runs
    // (the introduction of new kinds). Runs once per scene: a later call runs
    // `then` at once. Sets busy.
    void runSpecialProps(const std::function<void()>& then);
    // The effect of a special prop on the whole board, without its presentation.
    void applySpecialProp(PropsType type);
    // A removal flash on the cell (the "game-remove" frames on the element
    // layer); `then` runs when it ends.
    void flashCell(int cell, const std::function<void()>& then = {});

private:
    void anchorStrike(int cell, engine::Node* animation);
    void magicStrike(int cell, engine::Node* animation);
    engine::FiniteTimeAction* specialPropPresentation(PropsType type, engine::Node* layer,
                                                      const engine::Vec2& centre);
    void thawIce();
    void turnPlainFishWhite();

public:
    // ---- level flow and head-up display
    // The level flow and the display around the board live in src/level/:
    // LevelFlow.cpp (the scene-enter ad preloads, readyPlay, the ends of a
    // level), DialogOrder.cpp, MovesLabel.cpp (changeGameSteps), HeadUpDisplay.cpp,
    // TargetPanel.cpp and FloatingEnvelope.cpp.
    //
    // Entering the scene asks for the ads the level's dialogs show.
    void onEnter() override;
    // The start of play: the target panel shows the targets and flies them to
    // their icons, then the introduction (with the special prop first) runs.
    void startLevelSequence();
    // The level is lost (the revive declined, a board that cannot be
    // reshuffled, an escaped butterfly): "fail" plays and the level-start panel
    // of this level opens. A level still in play is recorded as out of moves;
    // an outcome set before the call stays.
    void gameOver();
    // A revive was earned: five more moves and the move goes back to the player.
    void gameRevive();
    // After a pass: the next level's start panel, or a new menu scene in
    // place of this one after the last level.
    void passNext();
    // Dialogs of the level scene lie above everything else the scene holds (the
    // board, the head-up display and its props bar, the overlays): they are
    // drawn on top and take touches first. A dialog added at a lower order is
    // put at this one (DialogOrder.cpp); only toasts lie above.
    static constexpr int kDialogOrder = 1000;
    using engine::Scene::addChild;
    void addChild(engine::Node* child, int localZOrder) override;
    void addChild(engine::Node* child, int localZOrder, int tag) override;
    void addChild(engine::Node* child, int localZOrder, const std::string& name) override;

    // The head-up display, built once during the set-up before the board goes
    // on screen: the background, the top bar with the level number and the
    // settings button, the moves label, the target icons and the props bar.
    void buildHeadUpDisplay();
    // Background picture number of a level: a new one every 100 levels, six in turn.
    static int backgroundNumber(int level);
    void refreshMoneyLabel();
    // The scene's own buttons, bound by their handlers' names (the props bar,
    // the settings, money, invite and phone buttons, the floating envelope).
    ButtonHandlers sceneButtons;
    ButtonHandlers& buttonHandlers() override { return sceneButtons; }
    // Button handlers of the display: nothing while levelEnded is set, else
    // the click sound first.
    void settingBtnTouchUpInside(engine::Ref* sender, int event);
    // Opens the cash screen.
    void cashBtnTouchUpInside(engine::Ref* sender, int event);
    // Opens the lucky wheel.
    void spinBtnTouchUpInside(engine::Ref* sender, int event);
    // Opens the in-level envelope (the first envelope while the balance is 0)
    // and takes the floating envelope off the board.
    void hongbaoBtnTouchUpInside(engine::Ref* sender, int event);
    // Starts the invite flow on this scene.
    void inviteBtnTouchUpInside(engine::Ref* sender, int event);
    // The in-level red envelope at a hand-over, with the money features on and
    // a video ready (else a video is asked for): the first-envelope dialog
    // while the visible balance is 0; otherwise, once per level and from the
    // fifth move on, an even chance (one canonical draw from `random`) of an
    // envelope on a fish cell drawn uniformly.
    void offerEnvelope();
    // Puts the floating red envelope on the centre of the cell (element layer)
    // and remembers it in envelopeButton.
    void placeEnvelopeButton(int cell);

private:
    void buildTopBar();
    void buildMoneyButton(float y);
    void buildPhoneButton(const engine::Vec2& position);
    void buildMovesLabel();
    // The target icons in one row at height y, centred between left and right.
    void buildTargetIcons(float left, float right, float y);
    void buildInviteButton(const engine::Vec2& position);
};
