// The scrolling list: row layout from the top, view reuse, and the drag / flick / bounce motion,
// stepped by an every-frame timer that runs only while the list moves by itself.
#include "engine/ui/table_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/director.h"
#include "engine/core/log.h"

namespace engine {

namespace {
// The motion is integrated in steps no longer than this, so a long frame cannot make it unstable.
constexpr double kMaxStep = 1.0 / 120.0;
// How much of the finger's movement the list follows while pulled past an end.
constexpr double kPullResistance = 0.5;
constexpr std::size_t kMaxReusable = 64;
}  // namespace

std::shared_ptr<TableView> TableView::create(Size viewSize) {
    return std::make_shared<TableView>(viewSize);
}

TableView::TableView(Size viewSize) {
    setAnchorPoint({0, 0});
    setContentSize(viewSize);
}

float TableView::maxContentOffset() const {
    return std::max(0.0f, contentHeight() - contentSize().height);
}

void TableView::reloadData() {
    while (!visible_.empty()) takeBack(visible_.size() - 1);
    rowTop_.assign(1, 0.0);
    rowSizes_.clear();
    if (auto source = source_.lock()) {
        int count = std::max(0, source->rowCount(*this));
        rowSizes_.reserve(static_cast<std::size_t>(count));
        rowTop_.reserve(static_cast<std::size_t>(count) + 1);
        for (int row = 0; row < count; ++row) {
            Size size = source->rowSize(*this, row);
            if (!(size.height > 0.0f) || !std::isfinite(size.height)) size.height = 0.0f;
            rowSizes_.push_back(size);
            rowTop_.push_back(rowTop_.back() + size.height);
        }
    }
    stopMotion();
    samples_.clear();
    caught_ = finger_ >= 0;  // a finger already down when the rows changed taps no row
    offset_ = 0.0;
    layoutRows();
    if (auto delegate = delegate_.lock()) delegate->scrolled(*this);
}

void TableView::setContentOffset(float offset, bool animated) {
    double target = std::clamp(static_cast<double>(std::isfinite(offset) ? offset : 0.0f), 0.0,
                               static_cast<double>(maxContentOffset()));
    stopMotion();
    if (!animated || target == offset_) {
        setOffset(target);
        return;
    }
    animFrom_ = offset_;
    animTo_ = target;
    animElapsed_ = 0.0;
    startMotion(Mode::Animated);
}

bool TableView::onWheel(Vec2 /*canvasPoint*/, float steps) {
    if (!isEnabled()) return false;
    if (finger_ < 0) setContentOffset(contentOffset() - steps * kWheelStep, false);
    return true;
}

std::shared_ptr<Node> TableView::reusableRowView() {
    if (reusable_.empty()) return nullptr;
    std::shared_ptr<Node> view = std::move(reusable_.back());
    reusable_.pop_back();
    return view;
}

std::shared_ptr<Node> TableView::rowViewAt(int row) const {
    for (const Visible& v : visible_)
        if (v.row == row) return v.view;
    return nullptr;
}

std::vector<int> TableView::visibleRows() const {
    std::vector<int> rows;
    for (const Visible& v : visible_) rows.push_back(v.row);
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TableView::rowAt(Vec2 canvasPoint) const {
    Vec2 local = toLocal(canvasPoint);
    if (local.y < 0.0f || local.y > contentSize().height || local.x < 0.0f || local.x > contentSize().width)
        return -1;
    double fromTop = contentSize().height - local.y + offset_;
    if (fromTop < 0.0 || fromTop >= rowTop_.back()) return -1;
    auto it = std::upper_bound(rowTop_.begin(), rowTop_.end(), fromTop);
    return static_cast<int>(it - rowTop_.begin()) - 1;
}

void TableView::setOffset(double offset) {
    if (!std::isfinite(offset)) offset = 0.0;
    if (offset == offset_) return;
    offset_ = offset;
    layoutRows();
    if (auto delegate = delegate_.lock()) delegate->scrolled(*this);
}

void TableView::takeBack(std::size_t visibleIndex) {
    std::shared_ptr<Node> view = std::move(visible_[visibleIndex].view);
    visible_.erase(visible_.begin() + static_cast<std::ptrdiff_t>(visibleIndex));
    if (!view) return;
    view->removeFromParent();
    reusable_.push_back(std::move(view));
    // A data source that never reuses views must not make the pool grow without end.
    if (reusable_.size() > kMaxReusable) reusable_.erase(reusable_.begin());
}

void TableView::layoutRows() {
    const double height = contentSize().height;
    const int count = rowCount();
    // Rows whose span from the top meets the window [offset, offset + height).
    int first = 0, last = -1;
    if (count > 0 && height > 0.0) {
        first =
            static_cast<int>(std::upper_bound(rowTop_.begin(), rowTop_.end(), offset_) - rowTop_.begin()) - 1;
        first = std::clamp(first, 0, count - 1);
        last = static_cast<int>(std::lower_bound(rowTop_.begin(), rowTop_.end(), offset_ + height) -
                                rowTop_.begin()) -
               1;
        last = std::clamp(last, first, count - 1);
        if (rowTop_[static_cast<std::size_t>(first) + 1] <= offset_ || rowTop_[first] >= offset_ + height)
            last = first - 1;  // the list is pulled wholly out of the window
    }
    for (std::size_t i = visible_.size(); i-- > 0;)
        if (visible_[i].row < first || visible_[i].row > last) takeBack(i);
    auto source = source_.lock();
    for (int row = first; row <= last; ++row) {
        if (rowViewAt(row) || !source) continue;
        std::shared_ptr<Node> view = source->rowView(*this, row);
        if (!view) {
            logTagged(LogPriority::Warn, "table", "no view for row %d", row);
            continue;
        }
        // A view handed out twice (a data source error) stays with the row that has it.
        bool shown = false;
        for (const Visible& v : visible_) shown = shown || v.view == view;
        if (shown) continue;
        reusable_.erase(std::remove(reusable_.begin(), reusable_.end(), view), reusable_.end());
        Size size = rowSizes_[static_cast<std::size_t>(row)];
        view->setAnchorPoint({0, 0});
        view->setContentSize(size);
        if (view->parent() != this) addChild(view);
        visible_.push_back(Visible{row, std::move(view)});
    }
    for (const Visible& v : visible_) {
        double bottom = height - rowTop_[static_cast<std::size_t>(v.row) + 1] + offset_;
        v.view->setPosition(0.0f, static_cast<float>(bottom));
    }
}

double TableView::now() const {
    const Director* director = this->director();
    return director ? director->time() : 0.0;
}

void TableView::startMotion(Mode mode) {
    mode_ = mode;
    // A fresh timer each time: one taken away with the table (removed from its scene) is gone.
    if (ticker_ != 0) unschedule(ticker_);
    ticker_ = schedule([this](double dt) { tick(dt); }, 0.0);
}

void TableView::stopMotion() {
    mode_ = Mode::Rest;
    velocity_ = 0.0;
    if (ticker_ != 0) unschedule(ticker_);
    ticker_ = 0;
}

void TableView::tick(double dt) {
    if (!(dt > 0.0)) return;
    while (dt > 0.0 && mode_ != Mode::Rest) {
        double h = std::min(dt, kMaxStep);
        step(h);
        dt -= h;
    }
    if (mode_ == Mode::Rest) stopMotion();
}

void TableView::step(double h) {
    if (mode_ == Mode::Animated) {
        animElapsed_ += h;
        double t = std::min(1.0, animElapsed_ / kAnimationDuration);
        double eased = 1.0 - (1.0 - t) * (1.0 - t);  // ease out: fast start, soft landing
        setOffset(t >= 1.0 ? animTo_ : animFrom_ + (animTo_ - animFrom_) * eased);
        if (t >= 1.0) mode_ = Mode::Rest;
        return;
    }
    const double top = 0.0, bottom = maxContentOffset();
    double x = offset_;
    double bound = x < top ? top : (x > bottom ? bottom : x);
    if (x != bound) {
        // Past an end: a critically damped spring pulls the list back without swinging through.
        double accel = -kSpring * (x - bound) - 2.0 * std::sqrt(kSpring) * velocity_;
        velocity_ += accel * h;
        x += velocity_ * h;
        bool crossed = (offset_ < bound) != (x < bound);
        if (crossed || (std::fabs(x - bound) < 0.5 && std::fabs(velocity_) < kRestSpeed * 4)) {
            x = bound;
            velocity_ = 0.0;
            mode_ = Mode::Rest;
        }
    } else {
        velocity_ *= std::exp(-kFriction * h);
        x += velocity_ * h;
        if (std::fabs(velocity_) < kRestSpeed && x >= top && x <= bottom) {
            velocity_ = 0.0;
            mode_ = Mode::Rest;
        }
    }
    setOffset(x);
}

double TableView::releaseVelocity() const {
    if (samples_.size() < 2) return 0.0;
    const Sample& last = samples_.back();
    // The oldest sample within the window before the last one: a finger held still before it was
    // lifted gives no flick.
    const Sample* first = &last;
    for (auto it = samples_.rbegin(); it != samples_.rend(); ++it) {
        if (last.time - it->time > kVelocityWindow + 1e-9) break;
        first = &*it;
    }
    double span = last.time - first->time;
    if (span <= 0.0) return 0.0;
    return (last.offset - first->offset) / span;
}

bool TableView::onTouchBegan(const Touch& touch) {
    if (finger_ >= 0) return false;  // one finger drives the list; others go elsewhere
    finger_ = touch.finger;
    dragging_ = false;
    caught_ = mode_ != Mode::Rest;
    stopMotion();
    samples_.clear();
    samples_.push_back({now(), offset_});
    return true;
}

void TableView::onTouchMoved(const Touch& touch) {
    if (touch.finger != finger_) return;
    const double max = maxContentOffset();
    if (!dragging_) {
        float dx = touch.point.x - touch.start.x, dy = touch.point.y - touch.start.y;
        if (dx * dx + dy * dy <= kTouchSlop * kTouchSlop) return;
        dragging_ = true;
        // Where the finger would have the list without the ends' resistance (it may have caught
        // the list during a bounce).
        pull_ = offset_ < 0.0   ? offset_ / kPullResistance
                : offset_ > max ? max + (offset_ - max) / kPullResistance
                                : offset_;
    }
    pull_ += touch.point.y - touch.previous.y;
    double shown = pull_ < 0.0   ? pull_ * kPullResistance
                   : pull_ > max ? max + (pull_ - max) * kPullResistance
                                 : pull_;
    setOffset(shown);
    double t = now();
    samples_.push_back({t, offset_});
    // Only the last window of samples matters for the flick.
    while (samples_.size() > 2 && t - samples_.front().time > 2 * kVelocityWindow)
        samples_.erase(samples_.begin());
}

void TableView::endTouch(bool releasedOnTable, Vec2 point) {
    bool wasDrag = dragging_, wasCaught = caught_;
    finger_ = -1;
    dragging_ = false;
    caught_ = false;
    if (wasDrag) {
        // A flick wherever the finger is lifted, as on a phone.
        samples_.push_back({now(), offset_});
        double velocity = releaseVelocity();
        samples_.clear();
        startMotion(Mode::Free);
        velocity_ = velocity;
        return;
    }
    samples_.clear();
    if (offset_ < 0.0 || offset_ > maxContentOffset()) {
        startMotion(Mode::Free);  // caught during a bounce: finish it
        return;
    }
    if (!releasedOnTable || wasCaught) return;
    int row = rowAt(point);
    if (row < 0) return;
    if (auto delegate = delegate_.lock()) delegate->rowTouched(*this, row);
}

void TableView::onTouchEnded(const Touch& touch) {
    if (touch.finger == finger_) endTouch(true, touch.point);
}

void TableView::onTouchCancelled(const Touch& touch) {
    if (touch.finger == finger_) endTouch(false, touch.point);
}

void TableView::onTouchDropped(const Touch& touch) {
    if (touch.finger != finger_) return;
    finger_ = -1;
    dragging_ = false;
    caught_ = false;
    samples_.clear();
}

}  // namespace engine
