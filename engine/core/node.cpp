// Nodes, scenes and layers: placement, the child tree, transforms and drawing order.
#include "engine/core/node.h"

#include <algorithm>
#include <cmath>

#include "engine/core/actions.h"
#include "engine/core/director.h"
#include "engine/core/internal/action_manager.h"
#include "engine/core/log.h"
#include "engine/core/node_clock.h"
#include "engine/core/renderer.h"
#include "engine/core/scheduler.h"
#include "engine/core/touch.h"

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979323846f;
}  // namespace

const char* touchPhaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began:
            return "began";
        case TouchPhase::Moved:
            return "moved";
        case TouchPhase::Ended:
            return "ended";
        case TouchPhase::Cancelled:
            return "cancelled";
    }
    return "?";
}

// Actions and timers given to a node while it has no director. startWaitingWork() hands them over
// once the node hangs in a director's scene, and cleanupTreeOn() drops them. No time passes for
// them here: delays and intervals count from the handover.
struct Node::WaitingWork {
    struct Timer {
        int id;
        TimerCallback callback;
        double interval;
        unsigned repeat;
        double delay;
    };
    std::vector<std::shared_ptr<Action>> actions;  // each claimed (ActionManager::claim)
    std::vector<Timer> timers;
};

std::shared_ptr<Node> Node::create() {
    return std::make_shared<Node>();
}

Node::Node() = default;

Node::~Node() {
    // Children outlive us only if someone else holds them; they must not point back at us.
    for (auto& child : children_) child->parent_ = nullptr;
}

// The placement setters only store their values. nodeToParent() works out the matrix on each use,
// so there is no cached transform to refresh.
void Node::setPosition(Vec2 position) {
    position_ = position;
}
void Node::setAnchorPoint(Vec2 anchor) {
    anchor_ = anchor;
}
void Node::setContentSize(Size size) {
    contentSize_ = size;
}
void Node::setScale(float scaleX, float scaleY) {
    scaleX_ = scaleX;
    scaleY_ = scaleY;
}
void Node::setRotation(float degrees) {
    rotation_ = degrees;
}

void Node::setZ(int z) {
    // An unchanged depth skips the sort, which could not move anything.
    if (z_ == z) return;
    z_ = z;
    if (parent_) parent_->sortChildren();
}

// Orders by depth, then by arrival, and not by the current place in the list. A node added first,
// raised from depth 0 to 5 and set back to 0, therefore returns below a sibling of depth 0 that
// was added after it. visit() and the touch dispatcher rely on this order.
void Node::sortChildren() {
    std::stable_sort(children_.begin(), children_.end(), [](const auto& a, const auto& b) {
        if (a->z_ != b->z_) return a->z_ < b->z_;
        return a->arrival_ < b->arrival_;
    });
}

void Node::addChild(std::shared_ptr<Node> child) {
    if (!child) {
        logTagged(LogPriority::Warn, "engine", "addChild: null child ignored");
        return;
    }
    // The pointer is copied rather than moved: the order in which arguments are evaluated is not
    // fixed, so a move could empty `child` before child->z_ is read.
    addChild(child, child->z_);
}

void Node::addChild(std::shared_ptr<Node> child, int z) {
    if (!child) {
        logTagged(LogPriority::Warn, "engine", "addChild: null child ignored");
        return;
    }
    if (child.get() == this) return;
    // Hanging an ancestor below its own descendant would close a ring: root() would never reach an
    // end, and the nodes would own each other and never be freed.
    for (const Node* up = this; up; up = up->parent_) {
        if (up == child.get()) {
            logTagged(LogPriority::Warn, "engine", "addChild: a node cannot hang below itself");
            return;
        }
    }
    // The parameter `child` holds the node through the move, so losing its place in the old
    // parent's list cannot destroy it.
    if (child->parent_) {
        // Moving between parents keeps the node's actions and timers.
        Node* old = child->parent_;
        auto it = std::find(old->children_.begin(), old->children_.end(), child);
        if (it != old->children_.end())
            old->detachChild(static_cast<std::size_t>(it - old->children_.begin()), false);
    }
    child->parent_ = this;
    child->z_ = z;
    // The newest arrival number is the highest among the siblings, which agrees with the insertion
    // below: last among equals.
    child->arrival_ = ++lastArrival_;
    // Taken before `child` is moved into the list, because the pointer is empty afterwards while
    // the node lives on in children_.
    Node& added = *child;
    // Keep drawing order without a full sort: the new child goes after every sibling of depth <= z.
    auto at = std::upper_bound(children_.begin(), children_.end(), z,
                               [](int depth, const std::shared_ptr<Node>& n) { return depth < n->z_; });
    // With siblings at depths -1, 0, 0 and 2, a new child of depth 0 goes to index 3, just before
    // the 2.
    children_.insert(at, std::move(child));
    // A subtree built on its own (a screen's layer) starts its work once it hangs in a director's scene.
    if (Director* owner = director()) added.startWaitingWork(*owner);
}

void Node::addChild(std::shared_ptr<Node> child, int z, int tag) {
    // The check only guards the tag; a null child goes on to the overload below, which warns and
    // ignores it.
    if (child) child->tag_ = tag;
    addChild(std::move(child), z);
}

// Looks at direct children only. When several share the tag, the one drawn first wins, as the list
// is in drawing order. childByName() works the same way.
std::shared_ptr<Node> Node::childByTag(int tag) const {
    for (const auto& child : children_)
        if (child->tag_ == tag) return child;
    return nullptr;
}

std::shared_ptr<Node> Node::childByName(const std::string& name) const {
    for (const auto& child : children_)
        if (child->name_ == name) return child;
    return nullptr;
}

// `index` must be valid. `cleanup` is false when addChild() moves a node to another parent, which
// keeps its work, and true for a removal, which stops the work of the whole subtree.
void Node::detachChild(std::size_t index, bool cleanup) {
    // Keep the child alive until it is fully detached: removing may drop its last owner.
    std::shared_ptr<Node> child = children_[index];
    // Looked up while the child still hangs in the tree: director() goes through the root, which
    // the child can no longer reach once parent_ is null.
    Director* owner = cleanup ? child->director() : nullptr;
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
    child->parent_ = nullptr;
    // Runs last, when the child is already out of the list, so whatever stopping its actions sets
    // off sees the finished removal.
    if (cleanup) child->cleanupTreeOn(owner);
}

void Node::removeFromParent() {
    if (parent_) parent_->removeChild(this);
}

// The raw pointer is only compared, never followed, so a pointer to a node that is no child here
// does nothing.
void Node::removeChild(Node* child) {
    if (!child) return;
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == child) {
            detachChild(i, true);
            return;
        }
    }
}

void Node::removeChildByTag(int tag) {
    if (auto child = childByTag(tag)) removeChild(child.get());
}

void Node::removeAllChildren() {
    // The director is read once, before the children lose the parent link through which it is
    // found.
    Director* owner = director();
    std::vector<std::shared_ptr<Node>> old;
    // Emptying children_ first lets stopped work add children to this node without disturbing the
    // loop; `old` keeps the removed ones alive until the end.
    old.swap(children_);
    for (auto& child : old) {
        child->parent_ = nullptr;
        child->cleanupTreeOn(owner);
    }
}

Node* Node::root() {
    Node* node = this;
    while (node->parent_) node = node->parent_;
    return node;
}

const Node* Node::root() const {
    const Node* node = this;
    while (node->parent_) node = node->parent_;
    return node;
}

// Null when the topmost node is not a Scene, as in a subtree still being built. A scene is its own
// root and so returns itself.
Scene* Node::scene() const {
    return dynamic_cast<Scene*>(const_cast<Node*>(root()));
}

// This answer decides between running and waiting: with a director, actions and timers go to its
// managers, and with null they collect in waiting_.
Director* Node::director() const {
    const Scene* own = scene();
    return own ? own->director() : nullptr;
}

void Node::runAction(std::shared_ptr<Action> action) {
    if (!action) return;
    // The action list refers to its target weakly, which needs an owning shared_ptr. Inside a
    // constructor there is none yet, so an action run from there is ignored too.
    if (weak_from_this().expired()) {
        logTagged(LogPriority::Warn, "engine", "runAction on a node not held by a shared_ptr: ignored");
        return;
    }
    // Claimed before the branch, so that a waiting action counts as taken as well. Giving the same
    // object to a second node then yields a copy.
    action = ActionManager::claim(std::move(action));
    if (Director* director = this->director()) {
        director->actions().add(*this, std::move(action), workTime());
        return;
    }
    if (!waiting_) waiting_ = std::make_unique<WaitingWork>();
    waiting_->actions.push_back(std::move(action));
}

void Node::stopAction(const std::shared_ptr<Action>& action) {
    if (!action) return;
    if (Director* director = this->director()) director->actions().remove(*this, *action);
    if (!waiting_) return;
    auto& list = waiting_->actions;
    auto it = std::find(list.begin(), list.end(), action);
    if (it == list.end()) return;
    // Taken out of the list before stop() is called, so the list is already consistent if stopping
    // leads back to this node, and the local pointer keeps the action alive meanwhile.
    std::shared_ptr<Action> stopped = std::move(*it);
    list.erase(it);
    stopped->stop();
}

void Node::stopAllActions() {
    if (Director* director = this->director()) director->actions().removeAll(*this);
    if (!waiting_) return;
    std::vector<std::shared_ptr<Action>> stopped;
    // Swapped out for the same reason as in stopAction(): the loop runs over a local list that
    // calls back into this node cannot change.
    stopped.swap(waiting_->actions);
    for (auto& action : stopped) action->stop();
}

std::size_t Node::runningActions() const {
    Director* director = this->director();
    return (director ? director->actions().count(*this) : 0) + (waiting_ ? waiting_->actions.size() : 0);
}

// Returns the id for unschedule(), or 0 when nothing was scheduled. The id is given out here and
// not by the scheduler, so it stays valid when a waiting timer is handed over later.
int Node::schedule(TimerCallback callback, double interval, unsigned repeat, double delay) {
    if (!callback) return 0;
    if (weak_from_this().expired()) {
        logTagged(LogPriority::Warn, "engine", "schedule on a node not held by a shared_ptr");
        return 0;
    }
    const int id = ++lastTimerId_;
    if (Director* director = this->director()) {
        director->scheduler().add(*this, id, std::move(callback), interval, repeat, delay, workTime());
        return id;
    }
    if (!waiting_) waiting_ = std::make_unique<WaitingWork>();
    waiting_->timers.push_back({id, std::move(callback), interval, repeat, delay});
    return id;
}

void Node::unschedule(int id) {
    if (Director* director = this->director()) director->scheduler().remove(*this, id);
    if (!waiting_) return;
    std::erase_if(waiting_->timers, [id](const WaitingWork::Timer& timer) { return timer.id == id; });
}

void Node::unscheduleAll() {
    if (Director* director = this->director()) director->scheduler().removeAll(*this);
    if (waiting_) waiting_->timers.clear();
}

void Node::cleanupTree() {
    cleanupTreeOn(director());
}

// Stops the work of this node and of everything below it. The director is passed in because a
// detached subtree can no longer find it; with null, only waiting work is dropped.
void Node::cleanupTreeOn(Director* director) {
    if (director) {
        director->actions().removeAll(*this);
        director->scheduler().removeAll(*this);
    }
    if (waiting_) {
        // Released after the node's state is clear: a callback's captures may hold nodes.
        std::unique_ptr<WaitingWork> dropped = std::move(waiting_);
        for (auto& action : dropped->actions) action->stop();
    }
    for (auto& child : children_) child->cleanupTreeOn(director);
}

// Gives the subtree a clock of its own on the first pause and keeps it from then on. Later pauses
// only set the flag, so the clock is registered with the director once and its time is not reset.
void Node::pause() {
    if (!clock_) {
        Director* owner = director();
        if (!owner) {
            logTagged(LogPriority::Warn, "engine", "pause on a node of no director's scene: ignored");
            return;
        }
        // The new clock starts at the time the subtree's work was last run to (an outer clock's,
        // or the director's), so the frame it is paused in, if its work has not run yet, is the
        // first one it runs when it is resumed.
        auto clock = std::make_shared<NodeClock>();
        // Searched while clock_ is still null, so the walk can only find an ancestor's clock.
        const NodeClock* outer = clockInTree();
        clock->time = outer ? outer->time : owner->steppedTime();
        clock_ = clock;
        owner->addClock(clock_);
    }
    clock_->paused = true;
}

// The clock stays after resuming. The subtree goes on from the time at which it stood still and
// does not jump to the director's time. A node without its own clock is left alone, even below a
// paused ancestor.
void Node::resume() {
    if (clock_) clock_->paused = false;
}

// Reads the flag of the nearest clock, this node's own or the closest ancestor's; clocks further
// up are not consulted.
bool Node::isPaused() const {
    const NodeClock* clock = clockInTree();
    return clock && clock->paused;
}

const NodeClock* Node::clockInTree() const {
    for (const Node* node = this; node; node = node->parent_)
        if (node->clock_) return node->clock_.get();
    return nullptr;
}

double Node::workTime() const {
    const Director* owner = director();
    if (!owner) return 0.0;
    const NodeClock* clock = clockInTree();
    if (!clock) return owner->time();
    // Work started by this frame's input counts from this frame's time, as on the director's clock.
    return clock->paused ? clock->time : clock->time + owner->clockStepDue();
}

void Node::startWaitingWork(Director& director) {
    if (waiting_) {
        // Moved out first, so waiting_ is already null when the managers take the work, and a
        // second call cannot start it twice.
        std::unique_ptr<WaitingWork> work = std::move(waiting_);
        // Read per node, since a node further down may have a clock of its own.
        const double now = clockInTree() ? workTime() : director.time();
        for (auto& action : work->actions) director.actions().add(*this, std::move(action), now);
        for (auto& timer : work->timers)
            director.scheduler().add(*this, timer.id, std::move(timer.callback), timer.interval, timer.repeat,
                                     timer.delay, now);
    }
    // Every level is visited, because a node without waiting work may have descendants with some.
    for (auto& child : children_) child->startWaitingWork(director);
}

Affine Node::nodeToParent() const {
    // Own space -> shift by the anchor -> scale -> turn (clockwise on screen, y up) -> position.
    float radians = -rotation_ * kPi / 180.0f;
    float cs = std::cos(radians), sn = std::sin(radians);
    // Exact values for the common unturned case; the sine of the negated angle would be -0.
    if (rotation_ == 0.0f) cs = 1.0f, sn = 0.0f;
    float ax = anchor_.x * contentSize_.width, ay = anchor_.y * contentSize_.height;
    Affine t;
    t.a = cs * scaleX_;
    t.b = sn * scaleX_;
    t.c = -sn * scaleY_;
    t.d = cs * scaleY_;
    // The translation is chosen so that the anchor lands on position_. For a 100 by 50 node with
    // anchor (0.5, 0.5), scale 2 and position (200, 100), the anchor is at (50, 25), so tx = 200 -
    // 100 = 100 and ty = 100 - 50 = 50; the point (50, 25) then maps back to (200, 100).
    t.tx = position_.x - (t.a * ax + t.c * ay);
    t.ty = position_.y - (t.b * ax + t.d * ay);
    return t;
}

// Applies the node's own transform first and then each ancestor's outwards, the scene's included.
// visit() builds the same product from the top down, so hit tests and drawing agree.
Affine Node::nodeToCanvas() const {
    Affine t = nodeToParent();
    for (const Node* up = parent_; up; up = up->parent_) t = t.then(up->nodeToParent());
    return t;
}

namespace {
// The upright box around the transformed rectangle. All four corners are needed, as a turn or a
// negative scale can make any of them the extreme one: a 100 by 50 node turned by 90 degrees gives
// a box 50 wide and 100 high.
Rect boundsOf(const Affine& t, Size size) {
    Vec2 corners[4] = {t.apply({0, 0}), t.apply({size.width, 0}), t.apply({size.width, size.height}),
                       t.apply({0, size.height})};
    // Starts from a real corner; starting from zeros would stretch each box to the origin.
    Rect r{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const Vec2& p : corners) {
        r.x0 = std::min(r.x0, p.x);
        r.y0 = std::min(r.y0, p.y);
        r.x1 = std::max(r.x1, p.x);
        r.y1 = std::max(r.y1, p.y);
    }
    return r;
}
}  // namespace

Rect Node::boundingBox() const {
    return boundsOf(nodeToParent(), contentSize_);
}
Rect Node::canvasBox() const {
    return boundsOf(nodeToCanvas(), contentSize_);
}

// Checks the visible flags up to the root and nothing else: a node clipped away, or in no scene,
// can still give true.
bool Node::isVisibleOnCanvas() const {
    for (const Node* node = this; node; node = node->parent_)
        if (!node->visible_) return false;
    return true;
}

void Node::draw(Renderer&, const Affine&) {}

// Draws the children of negative depth, then the node, then the other children. The touch
// dispatcher collects nodes in this same order and searches it backwards, so a change here must be
// made there too.
void Node::visit(Renderer& renderer, const Affine& parentToCanvas) {
    if (!visible_) return;
    Affine toCanvas = nodeToParent().then(parentToCanvas);
    // Drawing may not change the tree, but hold the children anyway so a misbehaving draw cannot
    // free what we iterate.
    std::vector<std::shared_ptr<Node>> kids = children_;
    std::optional<Rect> clip = kids.empty() ? std::nullopt : clipBox();
    std::size_t i = 0;
    // The clip is taken off around draw(), so it limits the children and not the node itself. Each
    // push needs its pop before the siblings are drawn.
    if (clip) renderer.pushClip(*clip);
    for (; i < kids.size() && kids[i]->z_ < 0; ++i) kids[i]->visit(renderer, toCanvas);
    if (clip) renderer.popClip();
    draw(renderer, toCanvas);
    if (clip) renderer.pushClip(*clip);
    for (; i < kids.size(); ++i) kids[i]->visit(renderer, toCanvas);
    if (clip) renderer.popClip();
}

// Starts at the parent because a node's own clip does not apply to itself, as in visit(). The
// boxes are compared with a canvas point, so clipBox() must answer in canvas coordinates.
bool Node::insideAncestorClips(Vec2 canvasPoint) const {
    for (const Node* up = parent_; up; up = up->parent_) {
        std::optional<Rect> clip = up->clipBox();
        if (clip && !clip->contains(canvasPoint)) return false;
    }
    return true;
}

// Tests the upright box, not the turned outline: a 100 by 100 node turned by 45 degrees takes
// points in a square about 141 wide.
bool Node::hitTest(Vec2 canvasPoint) const {
    return canvasBox().contains(canvasPoint);
}
// Refusing makes the dispatcher release its capture and, for a finger, offer the touch to the next
// node underneath.
bool Node::onTouchBegan(const Touch&) {
    return false;
}
bool Node::onWheel(Vec2, float) {
    return false;
}
void Node::onTouchMoved(const Touch&) {}
void Node::onTouchEnded(const Touch&) {}
void Node::onTouchCancelled(const Touch&) {}
// Called in place of the other handlers when the dispatcher finds a captured node alive but
// outside an active scene.
void Node::onTouchDropped(const Touch&) {}

std::shared_ptr<Scene> Scene::create() {
    return std::make_shared<Scene>();
}

std::shared_ptr<Scene> Scene::create(Director& director) {
    auto scene = std::make_shared<Scene>();
    director.adopt(scene);
    return scene;
}

Scene::Scene() {
    // An anchor at the corner takes no share of the size into the transform, so children are
    // placed from the scene's lower left corner.
    setAnchorPoint({0, 0});
    setContentSize(kCanvasSize);
}

// Only the first child in drawing order is considered; if it is no layer, or has no class name,
// the scene's own name is used.
std::string Scene::dumpName() const {
    if (!children().empty()) {
        if (auto* layer = dynamic_cast<const Layer*>(children().front().get());
            layer && !layer->className().empty())
            return layer->className();
    }
    return className_;
}

std::shared_ptr<Layer> Layer::create() {
    return std::make_shared<Layer>();
}

// Null lets the key router ask the next layer below. If no layer names a node, the key counts as
// held but touches nothing.
std::shared_ptr<Node> Layer::keyTarget(const KeyPress&) {
    return nullptr;
}
std::shared_ptr<Node> Layer::noteTarget(int) {
    return nullptr;
}
void Layer::onKeyboardInUse(bool) {}
void Layer::onBackground() {}

Layer::Layer() {
    setAnchorPoint({0, 0});
    setContentSize(kCanvasSize);
}

}  // namespace engine
