// The frame loop: clock, scene switching, input queue, timers, actions, drawing and the tree dump.
#include "engine/core/director.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/core/internal/action_manager.h"
#include "engine/core/internal/key_router.h"
#include "engine/core/internal/touch_dispatcher.h"
#include "engine/core/json_text.h"
#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/core/node.h"
#include "engine/core/node_clock.h"
#include "engine/core/renderer.h"
#include "engine/core/scheduler.h"

namespace engine {

namespace {
enum class InputKind { Began, Moved, Ended, Cancelled, KeyDown, KeyRepeat, KeyUp, NoteOn, NoteOff, Wheel };
struct InputEvent {
    InputKind kind;
    int finger;  // a touch's finger; a MIDI note
    Vec2 point;
    std::string key;     // a computer key's name
    int velocity = 0;    // a MIDI note-on's velocity
    float steps = 0.0f;  // a wheel's notches
};
// A host that floods input while the loop is stopped must not grow the queue without bound.
constexpr std::size_t kMaxQueuedInput = 4096;
}  // namespace

struct Director::State {
    explicit State(MainQueue& q) : mainQueue(q) {}
    MainQueue& mainQueue;
    ViewFactory viewFactory;
    std::shared_ptr<View> view;
    std::shared_ptr<Scene> running;
    std::shared_ptr<Scene> next;
    std::vector<std::shared_ptr<Scene>> replaced;
    // Every scene this director took or was made for, so that none keeps pointing at it once it is
    // gone.
    std::vector<std::weak_ptr<Scene>> adopted;
    double time = 0.0;
    // The time the work of the frames has been brought to (time, once this frame's passes run),
    // and the step this frame's paused-once clocks have still to take.
    double steppedTime = 0.0;
    double clockStep = 0.0;
    long long frames = 0;
    bool looping = true;
    bool ended = false;
    bool inFrame = false;
    std::vector<InputEvent> input;
    std::vector<std::weak_ptr<NodeClock>> clocks;
    std::function<void()> sceneSwitched;
    ActionManager actions;
    Scheduler scheduler;
    TouchDispatcher touches;
    KeyRouter keys{touches};

    // Hands the input queued since the last frame to the touch dispatcher and the key router, in
    // the order it came.
    void dispatchInput();
};

void Director::State::dispatchInput() {
    std::vector<InputEvent> queued;
    queued.swap(input);
    for (const InputEvent& e : queued) {
        switch (e.kind) {
            case InputKind::Began:
                keys.touchBegan(running.get());
                touches.began(running.get(), e.finger, e.point);
                break;
            case InputKind::Moved:
                touches.moved(e.finger, e.point);
                break;
            case InputKind::Ended:
                touches.ended(e.finger, e.point);
                break;
            case InputKind::Cancelled:
                touches.cancelled(e.finger);
                break;
            case InputKind::KeyDown:
            case InputKind::KeyRepeat:
                keys.keyDown(running.get(), e.key, e.kind == InputKind::KeyRepeat);
                break;
            case InputKind::KeyUp:
                keys.keyUp(e.key);
                break;
            case InputKind::NoteOn:
                keys.noteOn(running.get(), e.finger, e.velocity);
                break;
            case InputKind::NoteOff:
                keys.noteOff(e.finger);
                break;
            case InputKind::Wheel:
                TouchDispatcher::wheel(running.get(), e.point, e.steps);
                break;
        }
    }
}

Director::Director(MainQueue& mainQueue) : state_(std::make_unique<State>(mainQueue)) {}

Director::~Director() {
    State& s = *state_;
    // Touches go first, while the scenes and their nodes are still alive.
    s.touches.dropAll();
    if (s.running) s.running->active_ = false;
    // Actions and timers first: their callbacks may hold nodes of the scenes.
    s.actions.clear();
    s.scheduler.clear();
    // Only scenes still ours: one this director let go may run on another director now.
    for (auto& weak : s.adopted)
        if (auto scene = weak.lock(); scene && scene->director_ == this) scene->director_ = nullptr;
    // By now no scene points back here, so one that is also held elsewhere outlives the director
    // without a dangling pointer.
    s.next.reset();
    s.replaced.clear();
    s.running.reset();
    // Goes through setView() so that the view's textures are released before the reference to it
    // is dropped.
    setView(nullptr);
}

bool Director::adopt(const std::shared_ptr<Scene>& scene) {
    if (!scene) return false;
    // Adopting twice is harmless: the waiting work is not started again and no second entry is
    // added to the list.
    if (scene->director_ == this) return true;
    if (scene->director_) {
        logTagged(LogPriority::Warn, "engine", "a scene of another director cannot run here: ignored");
        return false;
    }
    State& s = *state_;
    // Entries of destroyed scenes are dropped at each adoption, so the list doesn't grow with
    // every scene the game has ever shown.
    std::erase_if(s.adopted, [](const std::weak_ptr<Scene>& weak) { return weak.expired(); });
    s.adopted.push_back(scene);
    // Set before the waiting work starts, so code reached from there already finds the scene
    // adopted.
    scene->director_ = this;
    scene->startWaitingWork(*this);
    return true;
}

void Director::setViewFactory(ViewFactory factory) {
    state_->viewFactory = std::move(factory);
}

std::shared_ptr<View> Director::createView(const std::string& title) {
    if (!state_->viewFactory) return nullptr;
    return state_->viewFactory(title);
}

View* Director::view() const {
    return state_->view.get();
}

void Director::setView(std::shared_ptr<View> view) {
    // Textures are released only when the view really changes; setting the same view again keeps
    // them.
    if (state_->view && state_->view != view) state_->view->renderer().releaseTextures();
    state_->view = std::move(view);
}

Size Director::visibleSize() const {
    return kCanvasSize;
}
Vec2 Director::visibleOrigin() const {
    return {0.0f, 0.0f};
}

void Director::runWithScene(std::shared_ptr<Scene> scene) {
    if (!scene) {
        logTagged(LogPriority::Warn, "engine", "runWithScene: null scene ignored");
        return;
    }
    // With a scene running or pending this is a replacement. replaceScene() calls back only when
    // there is neither, so the two can't call each other endlessly.
    if (state_->running || state_->next) {
        replaceScene(std::move(scene));
        return;
    }
    if (!adopt(scene)) return;
    // The first scene is installed at once, without waiting for a swap, as there is nothing to
    // tear down.
    state_->running = std::move(scene);
    state_->running->active_ = true;
    state_->keys.sceneStarted(state_->running.get());
}

void Director::replaceScene(std::shared_ptr<Scene> scene) {
    State& s = *state_;
    if (!scene) {
        logTagged(LogPriority::Warn, "engine", "replaceScene: null scene ignored");
        return;
    }
    if (!s.running && !s.next) {
        runWithScene(std::move(scene));
        return;
    }
    if (!adopt(scene)) return;
    // The running scene stops now; it is destroyed once the frame is over.
    if (s.running && s.running->active_) {
        s.running->active_ = false;
        s.touches.dropAll();
        s.keys.dropTouches();
    }
    // A scene replaced before it ever ran goes the same way.
    if (s.next) s.replaced.push_back(std::move(s.next));
    // Only the latest request survives. With A running, replaceScene(B) and then replaceScene(C)
    // leave B in the replaced list and C pending; the swap adds A to that list and runs C.
    s.next = std::move(scene);
}

Scene* Director::runningScene() const {
    return state_->running.get();
}

void Director::stopFrameLoop() {
    if (state_->looping && state_->running)
        for (const auto& child : state_->running->children())
            if (auto* layer = dynamic_cast<Layer*>(child.get())) layer->onBackground();
    state_->looping = false;
}
void Director::startFrameLoop() {
    state_->looping = true;
}
bool Director::isFrameLoopRunning() const {
    return state_->looping;
}
void Director::end() {
    state_->ended = true;
}
bool Director::hasEnded() const {
    return state_->ended;
}

void Director::frame(double dt) {
    State& s = *state_;
    if (!s.looping || s.inFrame) return;
    s.inFrame = true;
    // A switch asked for between frames takes effect before this frame runs.
    if (s.next) swapScenes();
    if (std::isfinite(dt) && dt > 0.0) {
        s.time += dt;
        s.clockStep = dt;
    }
    ++s.frames;

    s.mainQueue.pump();
    s.dispatchInput();
    // The paused-once clocks take this frame's step only now, so that a clock resumed by this
    // frame's input takes it too, and one paused by it does not.
    std::erase_if(s.clocks, [](const std::weak_ptr<NodeClock>& weak) { return weak.expired(); });
    for (const auto& weak : s.clocks)
        if (auto clock = weak.lock(); clock && !clock->paused) clock->time += s.clockStep;
    s.clockStep = 0.0;
    s.steppedTime = s.time;
    s.scheduler.update(s.time, s.frames);
    s.actions.update(s.time);

    if (s.next) swapScenes();

    if (s.view) {
        Renderer& renderer = s.view->renderer();
        renderer.beginFrame(Color{0, 0, 0, 255});
        if (s.running) s.running->visit(renderer, Affine{});
    }
    s.inFrame = false;
}

void Director::swapScenes() {
    State& s = *state_;
    if (s.running) s.replaced.push_back(std::move(s.running));
    s.running = std::move(s.next);
    s.running->active_ = true;
    s.keys.sceneStarted(s.running.get());
    // Drop everything the old scenes started before letting them go: callbacks may hold their nodes.
    std::vector<std::shared_ptr<Scene>> old;
    old.swap(s.replaced);
    for (auto& scene : old) {
        scene->active_ = false;
        s.actions.purge(*scene);
        s.scheduler.purge(*scene);
        if (scene != s.running) scene->director_ = nullptr;
    }
    old.clear();
    if (s.sceneSwitched) s.sceneSwitched();
}

void Director::setSceneSwitchHandler(std::function<void()> handler) {
    state_->sceneSwitched = std::move(handler);
}

double Director::time() const {
    return state_->time;
}
long long Director::frameCount() const {
    return state_->frames;
}

namespace {
void queue(std::vector<InputEvent>& input, InputEvent e) {
    // When 4096 events are waiting, newer ones are dropped and those already queued keep their
    // order.
    if (input.size() < kMaxQueuedInput) input.push_back(e);
}
}  // namespace

void Director::touchBegan(int finger, Vec2 point) {
    queue(state_->input, {InputKind::Began, finger, point, {}, 0});
}
void Director::touchMoved(int finger, Vec2 point) {
    queue(state_->input, {InputKind::Moved, finger, point, {}, 0});
}
void Director::touchEnded(int finger, Vec2 point) {
    queue(state_->input, {InputKind::Ended, finger, point, {}, 0});
}
void Director::touchCancelled(int finger) {
    queue(state_->input, {InputKind::Cancelled, finger, {}, {}, 0});
}
void Director::wheel(Vec2 point, float steps) {
    queue(state_->input, {InputKind::Wheel, 0, point, {}, 0, steps});
}
void Director::keyDown(const std::string& key, bool repeat) {
    queue(state_->input, {repeat ? InputKind::KeyRepeat : InputKind::KeyDown, 0, {}, key, 0});
}
void Director::keyUp(const std::string& key) {
    queue(state_->input, {InputKind::KeyUp, 0, {}, key, 0});
}
void Director::noteOn(int note, int velocity) {
    queue(state_->input, {InputKind::NoteOn, note, {}, {}, velocity});
}
void Director::noteOff(int note) {
    queue(state_->input, {InputKind::NoteOff, note, {}, {}, 0});
}
void Director::dispatchInputNow() {
    State& s = *state_;
    if (!s.looping || s.inFrame || s.next || !s.running || s.input.empty()) return;
    s.inFrame = true;  // a handler that asks for a frame or for more input waits for the next one
    s.dispatchInput();
    s.inFrame = false;
}
bool Director::keyboardInUse() const {
    return state_->keys.keyboardInUse();
}

float Director::pressGain() const {
    return state_->touches.pressGain();
}

ActionManager& Director::actions() {
    return state_->actions;
}
Scheduler& Director::scheduler() {
    return state_->scheduler;
}
void Director::addClock(const std::shared_ptr<NodeClock>& clock) {
    if (clock) state_->clocks.push_back(clock);
}
double Director::steppedTime() const {
    return state_->steppedTime;
}
double Director::clockStepDue() const {
    return state_->clockStep;
}

// --- tree dump ---------------------------------------------------------------------------------

namespace {

// An absent text becomes a bare null, while a present but empty one is still quoted, so the two
// stay distinct.
std::string optionalText(const std::optional<std::string>& text) {
    return text ? jsonQuote(*text) : "null";
}

// Appends the node and, by recursion, its whole subtree to `out`. Keys are written in a fixed
// order, which keeps repeated dumps comparable.
void dumpNode(const Node& node, std::string& out) {
    Rect box = node.canvasBox();
    out += "{\"kind\": " + jsonQuote(node.kind());
    out += ", \"picture\": " + optionalText(node.dumpPicture());
    out += ", \"text\": " + optionalText(node.dumpText());
    out += ", \"x\": " + jsonNumber(node.position().x) + ", \"y\": " + jsonNumber(node.position().y);
    out +=
        ", \"anchor\": [" + jsonNumber(node.anchorPoint().x) + ", " + jsonNumber(node.anchorPoint().y) + "]";
    out += ", \"scale\": [" + jsonNumber(node.scaleX()) + ", " + jsonNumber(node.scaleY()) + "]";
    out += ", \"rotation\": " + jsonNumber(node.rotation());
    out += ", \"z\": " + std::to_string(node.z());
    out += ", \"tag\": " + std::to_string(node.tag());
    // Unlike the optional texts, an empty name counts as absent and is written as null.
    out += ", \"name\": " + (node.name().empty() ? std::string("null") : jsonQuote(node.name()));
    out += std::string(", \"visible\": ") + (node.isVisible() ? "true" : "false");
    // Has three outcomes: true, false, or null for a node that reports no enabled state.
    std::optional<bool> enabled = node.dumpEnabled();
    out += std::string(", \"enabled\": ") + (enabled ? (*enabled ? "true" : "false") : "null");
    out += ", \"box\": [" + jsonNumber(box.x0) + ", " + jsonNumber(box.y0) + ", " + jsonNumber(box.x1) +
           ", " + jsonNumber(box.y1) + "]";
    // Lands between two finished fields, so whatever a node adds must begin with its own comma and
    // end without one.
    node.dumpFields(out);
    out += ", \"children\": [";
    bool first = true;
    for (const auto& child : node.children()) {
        if (!first) out += ", ";
        first = false;
        dumpNode(*child, out);
    }
    out += "]}";
}

}  // namespace

// The scene itself gives only its name; the top-level nodes are its children. Without a running
// scene the node list is empty and the result is still complete JSON.
std::string Director::dumpTree() const {
    const Scene* scene = state_->running.get();
    std::string out = "{\"scene\": " + jsonQuote(scene ? scene->dumpName() : std::string()) +
                      ", \"time\": " + jsonNumber(state_->time) + ", \"nodes\": [";
    if (scene) {
        bool first = true;
        for (const auto& child : scene->children()) {
            if (!first) out += ", ";
            first = false;
            dumpNode(*child, out);
        }
    }
    out += "]}";
    return out;
}

}  // namespace engine
