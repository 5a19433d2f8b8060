// Scene-graph nodes: the tree the director draws, sends touches into and runs actions and timers on.
// A parent owns its children (shared_ptr); a child knows its parent by a plain back pointer.
// Everything here is called on the main thread.
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/canvas.h"
#include "engine/core/geometry.h"

namespace engine {

class Action;
class Director;
struct NodeClock;
class Renderer;
class Scene;
struct Touch;
struct KeyPress;

// `repeat` value of Node::schedule() for a timer that runs until it is unscheduled.
inline constexpr unsigned kRepeatForever = std::numeric_limits<unsigned>::max();

// Called with the seconds since the timer's previous call (for the first call: since it was scheduled).
using TimerCallback = std::function<void(double dt)>;

class Node : public std::enable_shared_from_this<Node> {
public:
    // Nodes live in shared_ptrs: make them with create() (or std::make_shared for a subclass),
    // never on the stack, or actions, timers and touches cannot reach them.
    static std::shared_ptr<Node> create();
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // The node's type as the tree dump names it ("Node", "Layer", "Picture", "Button", ...).
    virtual const char* kind() const { return "Node"; }

    // --- placement (parent space, points) -----------------------------------------------
    // Where the anchor point of the node sits in the parent's space (origin at the parent's
    // lower-left content corner). Default (0, 0).
    void setPosition(Vec2 position);
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    Vec2 position() const { return position_; }
    // Fraction of the content size that `position` refers to; default (0.5, 0.5), the centre.
    void setAnchorPoint(Vec2 anchor);
    Vec2 anchorPoint() const { return anchor_; }
    // Size of the node's own content in its own points (a picture's pixel size, 0 x 0 for a bare node).
    void setContentSize(Size size);
    Size contentSize() const { return contentSize_; }
    void setScale(float scale) { setScale(scale, scale); }
    void setScale(float scaleX, float scaleY);
    void setScaleX(float scaleX) { setScale(scaleX, scaleY_); }
    void setScaleY(float scaleY) { setScale(scaleX_, scaleY); }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    // Degrees; positive turns the node clockwise on screen.
    void setRotation(float degrees);
    float rotation() const { return rotation_; }

    // Depth among siblings: higher draws later (on top) and takes touches first; equal depths
    // keep the order in which the children were added. Default 0.
    void setZ(int z);
    int z() const { return z_; }
    void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    // An integer the game finds the node by; default -1.
    void setTag(int tag) { tag_ = tag; }
    int tag() const { return tag_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& name() const { return name_; }

    // --- tree ------------------------------------------------------------------------------
    // Adds `child` (taken from its old parent if it has one). A null child is ignored (logged).
    void addChild(std::shared_ptr<Node> child);
    void addChild(std::shared_ptr<Node> child, int z);
    void addChild(std::shared_ptr<Node> child, int z, int tag);
    Node* parent() const { return parent_; }
    // Children in drawing order: by z, then by the order in which they were added.
    const std::vector<std::shared_ptr<Node>>& children() const { return children_; }
    std::size_t childCount() const { return children_.size(); }
    // The first child (drawing order) with the tag / name, or null. Direct children only.
    std::shared_ptr<Node> childByTag(int tag) const;
    std::shared_ptr<Node> childByName(const std::string& name) const;
    template <class T>
    std::shared_ptr<T> childByTagAs(int tag) const {
        return std::dynamic_pointer_cast<T>(childByTag(tag));
    }
    template <class T>
    std::shared_ptr<T> childByNameAs(const std::string& name) const {
        return std::dynamic_pointer_cast<T>(childByName(name));
    }
    // Removing a node also stops the actions and timers of it and its subtree (they belong to
    // the screen it was part of). Removing a node the caller does not hold destroys it.
    void removeFromParent();
    void removeChild(Node* child);
    void removeChildByTag(int tag);
    void removeAllChildren();
    // The top of this node's tree (itself when it has no parent).
    Node* root();
    const Node* root() const;
    // The scene this node is part of, or null while it hangs in no scene.
    Scene* scene() const;
    // The director whose frames run this node's actions and timers: its scene's director (see
    // Scene::director()). Null while the node hangs in no such scene, as a screen's layer does
    // while it builds itself.
    Director* director() const;

    // --- actions and timers ----------------------------------------------------------------
    // Starts `action` on this node at the current engine time. It runs while the node is part of
    // the running scene. An action object that is already running somewhere runs as a copy.
    // A node without a director keeps what it is asked to start (actions and timers) and starts
    // it at the engine time at which its tree joins a scene of a director; removing the node from
    // its parent before that drops it, as it would stop it.
    void runAction(std::shared_ptr<Action> action);
    void stopAction(const std::shared_ptr<Action>& action);
    void stopAllActions();
    std::size_t runningActions() const;

    // Calls `callback` repeat + 1 times (or until unscheduled when repeat is kRepeatForever):
    // first on the first frame whose engine time is >= now + delay, then each time on the first
    // frame whose time is >= (time of the previous call's frame) + interval. Overshoot is dropped
    // and there is at most one call per frame; interval 0 calls every frame. Seconds.
    // Returns an id for unschedule() (> 0, the node's own: other nodes number their timers alike),
    // or 0 when nothing was scheduled.
    int schedule(TimerCallback callback, double interval, unsigned repeat = kRepeatForever,
                 double delay = 0.0);
    void unschedule(int id);
    void unscheduleAll();

    // Stops every action and timer of this node and its whole subtree.
    void cleanupTree();

    // --- pausing ----------------------------------------------------------------------------
    // pause() holds the actions and timers of this node and its subtree where they are; resume()
    // lets them go on as if no time had passed. From its first pause on, the subtree runs on a
    // clock of its own that starts at the engine time of that moment and advances by every frame's
    // dt while the node is not paused, so a subtree resumed N frames later does, frame for frame,
    // exactly what it would have done without the pause (with a fixed step, to the bit), when it
    // is paused and resumed by input or between frames; paused by a timer or an action, the rest of
    // that frame's work of the subtree waits for the resume. A node below it that has a clock of its
    // own follows that one. Touches are not held. A node that is part of no director's scene cannot
    // be paused (logged).
    void pause();
    void resume();
    // Whether the clock this node's work runs on is held (by this node or an ancestor).
    bool isPaused() const;
    // The engine time this node's actions and timers run on: the nearest paused-once node's clock
    // (itself or an ancestor), else the director's time; 0 without a director.
    double workTime() const;
    // That clock, or null when the node runs on the director's time.
    const NodeClock* clockInTree() const;

    // --- transforms ---------------------------------------------------------------------------
    // From this node's own space (origin at its lower-left content corner) to the parent's.
    Affine nodeToParent() const;
    // From this node's own space to canvas points (through every ancestor).
    Affine nodeToCanvas() const;
    Vec2 toCanvas(Vec2 local) const { return nodeToCanvas().apply(local); }
    Vec2 toLocal(Vec2 canvas) const { return nodeToCanvas().inverse().apply(canvas); }
    // The content rectangle in the parent's space / on the canvas, after every transform
    // (axis-aligned bounds of the transformed corners).
    Rect boundingBox() const;
    Rect canvasBox() const;
    // True when this node and every ancestor are visible.
    bool isVisibleOnCanvas() const;

    // --- drawing -------------------------------------------------------------------------------
    // Draws this node alone; `toCanvas` is nodeToCanvas(). Bare nodes draw nothing.
    virtual void draw(Renderer& renderer, const Affine& toCanvas);
    // Draws this subtree: children with z < 0, then the node, then the other children. Invisible
    // subtrees are skipped; the children of a node with a clipBox() draw only inside it.
    void visit(Renderer& renderer, const Affine& parentToCanvas);
    // A canvas rectangle that this node's children are drawn and touched only inside (a scrolling
    // list's window), or none (the default: children are not clipped).
    virtual std::optional<Rect> clipBox() const { return std::nullopt; }
    // False when an ancestor's clipBox() leaves the canvas point out.
    bool insideAncestorClips(Vec2 canvasPoint) const;

    // --- what the tree dump reports (overridden by pictures, labels and widgets) ------------
    virtual std::optional<std::string> dumpPicture() const { return std::nullopt; }
    virtual std::optional<std::string> dumpText() const { return std::nullopt; }
    virtual std::optional<bool> dumpEnabled() const { return std::nullopt; }
    // Fields of the node's own kind, written after the common ones: each as `, "key": value`
    // (the value already JSON text). Default none.
    virtual void dumpFields(std::string& /*out*/) const {}

    // --- touches (widgets override these; the touch dispatcher calls them) ----------------
    // Whether the node takes touches at all right now (an enabled widget).
    virtual bool takesTouches() const { return false; }
    // Whether a canvas point lies on the node (default: inside canvasBox()).
    virtual bool hitTest(Vec2 canvasPoint) const;
    // A finger came down on the node; return true to keep the finger until it ends.
    virtual bool onTouchBegan(const Touch& touch);
    virtual void onTouchMoved(const Touch& touch);
    // The finger was lifted over the node.
    virtual void onTouchEnded(const Touch& touch);
    // The finger was lifted elsewhere, or the touch was cancelled.
    virtual void onTouchCancelled(const Touch& touch);
    // The node left the running scene while it held the finger: the touch is gone without an end.
    // Only for the node's own bookkeeping (a button's pressed look); it must not run game code.
    virtual void onTouchDropped(const Touch& touch);
    // A mouse wheel turned by `steps` notches (fractions from a touchpad; positive: away from the
    // player, which scrolls up) while the pointer was over the node at `canvasPoint`. Return true
    // when the node scrolled (a list, pages); default false, and the wheel goes to what lies under.
    virtual bool onWheel(Vec2 canvasPoint, float steps);

protected:
    // Pictures and labels call this when their content size follows their content.
    void setContentSizeFromContent(Size size) { contentSize_ = size; }

private:
    void sortChildren();
    void detachChild(std::size_t index, bool cleanup);
    // cleanupTree() on the director the subtree belonged to (found before it was detached).
    void cleanupTreeOn(Director* director);
    // Starts on `director`, at its current time, what this subtree was asked to start while it had
    // no director: node by node in drawing order (a parent before its children), each node's work
    // in the order it was asked. Also called when a director adopts a scene.
    void startWaitingWork(Director& director);
    friend class Director;

    // What a node without a director was asked to start, kept until it gets one.
    struct WaitingWork;

    Vec2 position_{};
    Vec2 anchor_{0.5f, 0.5f};
    Size contentSize_{};
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float rotation_ = 0.0f;
    int z_ = 0;
    unsigned long long arrival_ = 0;
    bool visible_ = true;
    int tag_ = -1;
    std::string name_;
    Node* parent_ = nullptr;
    std::vector<std::shared_ptr<Node>> children_;
    // Adding order among this node's children, so that siblings of equal depth keep the order in
    // which they were added (a child moved here from another parent counts as added last).
    unsigned long long lastArrival_ = 0;
    int lastTimerId_ = 0;
    std::unique_ptr<WaitingWork> waiting_;
    std::shared_ptr<NodeClock> clock_;
};

// A screen's root: covers the 1280 x 720 canvas with its origin at the canvas origin. The game
// puts one layer (its screen class) inside a plain scene.
class Scene : public Node {
public:
    // A scene that no director has taken yet: its nodes start their actions and timers when one
    // takes it (runWithScene, replaceScene).
    static std::shared_ptr<Scene> create();
    // A scene of `director` from the start (Director::adopt), so that what its nodes start while
    // the screen is still being built counts from that moment, not from the hand-over.
    static std::shared_ptr<Scene> create(Director& director);
    Scene();
    const char* kind() const override { return "Scene"; }

    // The class name the game gives the screen (e.g. "MainScene"); default "Scene".
    void setClassName(std::string name) { className_ = std::move(name); }
    const std::string& className() const { return className_; }
    // The name the tree dump gives the scene: its first child's class name when that child is a
    // layer with one, else the scene's own.
    std::string dumpName() const;

    // True while the director runs this scene: set when it starts, cleared at once when it is
    // replaced. Timers, actions and touches reach only nodes of an active scene.
    bool isActive() const { return active_; }
    // The director that runs or is about to run this scene (or that it was made for), null
    // before one takes it.
    Director* director() const { return director_; }

private:
    friend class Director;
    std::string className_ = "Scene";
    bool active_ = false;
    Director* director_ = nullptr;
};

// A container covering the whole canvas (origin (0, 0), anchor (0, 0), 1280 x 720): the base of
// every game screen.
class Layer : public Node {
public:
    static std::shared_ptr<Layer> create();
    Layer();
    const char* kind() const override { return "Layer"; }

    void setClassName(std::string name) { className_ = std::move(name); }
    const std::string& className() const { return className_; }

    // --- keys: a computer or MIDI keyboard plays the screen as fingers would ---------------
    // The widget a press of `press` touches (it gets a touch that begins on it and ends on it when
    // the key is let go), or null when the key does nothing here. A screen may act on a key
    // itself (an octave shift) and return null. Called on the main thread, once per press (never
    // for auto-repeat). Default: null.
    virtual std::shared_ptr<Node> keyTarget(const KeyPress& press);
    // The widget MIDI note `midiNote` (0 ... 127) touches, or null. Default: null.
    virtual std::shared_ptr<Node> noteTarget(int midiNote);
    // A computer key was pressed (true) or a finger came down (false) after the other: the screen
    // shows or hides its key-letter labels. Also called when the screen starts running.
    virtual void onKeyboardInUse(bool inUse);
    // The program is going to the background (Director::stopFrameLoop): called just before the
    // frame loop stops, on the main thread. Default: nothing.
    virtual void onBackground();

private:
    std::string className_;
};

}  // namespace engine
