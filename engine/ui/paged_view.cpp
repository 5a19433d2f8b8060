// Paged view: drag tracking, the turn decision on release (a third of the width or a flick) and the
// eased settle, run by a per-frame timer of the view itself so it stops with the view's screen.
#include "engine/ui/paged_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/actions.h"
#include "engine/core/director.h"

namespace engine {

std::shared_ptr<PagedView> PagedView::create(Size size) {
    auto view = std::make_shared<PagedView>();
    view->setContentSize(size);
    return view;
}

PagedView::PagedView() = default;

void PagedView::addPage(std::shared_ptr<Node> page) {
    if (!page) return;
    pages_.push_back(page);
    addChild(std::move(page));
    layout();
}

std::shared_ptr<Node> PagedView::pageAt(std::size_t index) const {
    return index < pages_.size() ? pages_[index] : nullptr;
}

void PagedView::layout() {
    float w = width();
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        Node& page = *pages_[i];
        Size size = page.contentSize();
        Vec2 anchor = page.anchorPoint();
        page.setPosition(float(i) * w + offset_ + anchor.x * size.width * page.scaleX(),
                         anchor.y * size.height * page.scaleY());
    }
}

double PagedView::now() const {
    const Director* director = this->director();
    return director ? director->time() : 0.0;
}

void PagedView::scrollToPage(int index, bool animated) {
    int last = pages_.empty() ? 0 : int(pages_.size()) - 1;
    index = std::clamp(index, 0, last);
    stopSettling();
    if (animated) {
        settleOn(index);
        return;
    }
    page_ = index;
    offset_ = restOffset(index);
    layout();
    settleOn(index);  // already there: only reports the turn
}

bool PagedView::onWheel(Vec2 /*canvasPoint*/, float steps) {
    if (!isEnabled()) return false;
    if (finger_ >= 0) return true;
    wheelSteps_ += steps;
    const int notches = static_cast<int>(wheelSteps_);  // towards zero: a fraction waits for more
    if (notches == 0) return true;
    wheelSteps_ -= static_cast<float>(notches);
    scrollToPage(page_ - notches, true);
    return true;
}

float PagedView::dragDistance(const Touch& touch) const {
    return toLocal(touch.point).x - toLocal(touch.start).x;
}

bool PagedView::onTouchBegan(const Touch& touch) {
    if (finger_ >= 0) return false;  // one finger turns the pages; a second one is not taken
    finger_ = touch.finger;
    stopSettling();
    grabOffset_ = offset_;
    samples_.assign(1, Sample{now(), 0.0f});
    return true;
}

void PagedView::onTouchMoved(const Touch& touch) {
    if (touch.finger != finger_) return;
    float distance = dragDistance(touch);
    float wanted = grabOffset_ + distance;
    float highest = 0.0f;
    float lowest = pages_.empty() ? 0.0f : restOffset(int(pages_.size()) - 1);
    // Past the first or last page the pages follow the finger only a third of the way.
    if (wanted > highest) wanted = highest + (wanted - highest) / 3.0f;
    if (wanted < lowest) wanted = lowest + (wanted - lowest) / 3.0f;
    offset_ = wanted;
    layout();

    double t = now();
    samples_.push_back(Sample{t, distance});
    // Keep only what the flick speed is measured over.
    while (samples_.size() > 2 && samples_[1].time < t - kFlickWindow - kTimeEpsilon)
        samples_.erase(samples_.begin());
}

void PagedView::release(const Touch& touch) {
    finger_ = -1;
    float distance = dragDistance(touch);
    double t = now();
    float speed = 0.0f;
    for (const Sample& sample : samples_) {
        if (sample.time + kFlickWindow + kTimeEpsilon < t) continue;
        if (t > sample.time) speed = float((distance - sample.distance) / (t - sample.time));
        break;
    }
    samples_.clear();

    int target = page_;
    float third = width() / 3.0f;
    bool towardsNext = distance <= -third || (speed <= -kFlickSpeed && distance <= -kFlickDistance);
    bool towardsPrevious = distance >= third || (speed >= kFlickSpeed && distance >= kFlickDistance);
    if (towardsNext) ++target;
    if (towardsPrevious) --target;
    int last = pages_.empty() ? 0 : int(pages_.size()) - 1;
    settleOn(std::clamp(target, 0, last));
}

void PagedView::onTouchEnded(const Touch& touch) {
    if (touch.finger == finger_) release(touch);
}

void PagedView::onTouchCancelled(const Touch& touch) {
    if (touch.finger == finger_) release(touch);
}

void PagedView::onTouchDropped(const Touch& touch) {
    if (touch.finger != finger_) return;
    finger_ = -1;
    samples_.clear();
}

void PagedView::settleOn(int index) {
    stopSettling();
    page_ = index;
    settleFrom_ = offset_;
    settleTo_ = restOffset(index);
    auto finish = [this] {
        stopSettling();
        offset_ = settleTo_;
        layout();
        if (page_ == shownPage_) return;
        shownPage_ = page_;
        PageTurnHandler handler = turned_;  // the handler may replace itself
        if (handler) handler(*this, page_);
    };
    if (settleFrom_ == settleTo_) {
        finish();
        return;
    }
    settleStart_.reset();
    if (director()) settleStart_ = now();
    settleTimer_ = schedule(
        [this, finish](double dt) {
            // The timer's first call comes dt after it started (when the view joined the scene).
            if (!settleStart_) settleStart_ = now() - dt;
            double t = (now() - *settleStart_) / kSettleSeconds;
            if (t + kTimeEpsilon >= 1.0) {
                finish();
                return;
            }
            double eased = 1.0 - std::pow(1.0 - t, 3.0);
            offset_ = float(settleFrom_ + (settleTo_ - settleFrom_) * eased);
            layout();
        },
        0.0);
    if (settleTimer_ == 0) finish();  // no frame loop to animate in: arrive at once
}

void PagedView::stopSettling() {
    if (settleTimer_ == 0) return;
    unschedule(settleTimer_);
    settleTimer_ = 0;
}

void PagedView::dumpFields(std::string& out) const {
    out += ", \"page\": " + std::to_string(page_);
}

}  // namespace engine
