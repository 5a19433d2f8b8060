// A vertically scrolling list of rows filled from the top, the way a phone list behaves: a drag
// follows the finger, a flick keeps its speed and slows to rest, both ends bounce back. Rows come
// from a data source that builds (or refills) a row view per row index; only the rows in sight are
// children of the table, and views that scroll out of sight are kept for reuse. Rows draw and take
// touches only inside the table's rectangle. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "engine/ui/widget.h"

namespace engine {

class TableView;

// What the table shows. Held weakly: a data source that is gone gives an empty table.
class TableDataSource {
public:
    virtual ~TableDataSource() = default;
    virtual int rowCount(TableView& table) = 0;
    // Points; the table uses the height (rows are laid out top down) and gives the row view this size.
    virtual Size rowSize(TableView& table, int row) = 0;
    // The view that shows `row`: take one from table.reusableRowView() when it gives one and refill it
    // for this row, else make a new one. Null leaves the row empty.
    virtual std::shared_ptr<Node> rowView(TableView& table, int row) = 0;
};

// What the table reports. Held weakly.
class TableDelegate {
public:
    virtual ~TableDelegate() = default;
    // A touch on a row (not on a widget inside it) that did not move past the slop was released on it.
    virtual void rowTouched(TableView& table, int row) {
        (void)table;
        (void)row;
    }
    // The content offset changed (by a drag, a flick, a bounce, setContentOffset or a reload).
    virtual void scrolled(TableView& table) { (void)table; }
};

class TableView : public Widget {
public:
    // A table whose view is `viewSize` points; its position is its lower-left corner (anchor 0, 0).
    static std::shared_ptr<TableView> create(Size viewSize);
    explicit TableView(Size viewSize);
    const char* kind() const override { return "Table"; }

    void setDataSource(std::weak_ptr<TableDataSource> source) { source_ = std::move(source); }
    void setDelegate(std::weak_ptr<TableDelegate> delegate) { delegate_ = std::move(delegate); }

    // Asks the data source again for the row count, the row sizes and the views in sight, and shows
    // the list from its top (offset 0). Every shown view is taken back for reuse first.
    void reloadData();

    // How far the list is scrolled down from its top, in points: 0 shows row 0 at the top; it grows
    // as the finger pushes the list up. Past either end only while a drag pulls or a bounce returns.
    float contentOffset() const { return static_cast<float>(offset_); }
    // Scrolls to `offset`, kept within 0 … maxContentOffset(); `animated` eases there in 0.3 s.
    // Stops any flick or bounce under way.
    void setContentOffset(float offset, bool animated);
    // The offset that shows the end of the list at the bottom (0 when all rows fit).
    float maxContentOffset() const;
    float contentHeight() const { return rowTop_.empty() ? 0.0f : static_cast<float>(rowTop_.back()); }
    int rowCount() const { return static_cast<int>(rowTop_.size()) - 1; }
    // True while the list moves by itself (flick, bounce, animated offset).
    bool isMoving() const { return mode_ != Mode::Rest; }

    // For the data source: a view that scrolled out of sight (or was shown before a reload), or null.
    std::shared_ptr<Node> reusableRowView();
    // The view showing `row` while it is in sight, else null.
    std::shared_ptr<Node> rowViewAt(int row) const;
    // The rows in sight, top to bottom.
    std::vector<int> visibleRows() const;
    // The row under a canvas point inside the table, or -1.
    int rowAt(Vec2 canvasPoint) const;

    std::optional<Rect> clipBox() const override { return canvasBox(); }

    bool onTouchBegan(const Touch& touch) override;
    void onTouchMoved(const Touch& touch) override;
    void onTouchEnded(const Touch& touch) override;
    void onTouchCancelled(const Touch& touch) override;
    void onTouchDropped(const Touch& touch) override;
    // A wheel notch scrolls kWheelStep points at once (positive steps towards the top), within the
    // ends; it stops a flick. Ignored while a finger drives the list.
    bool onWheel(Vec2 canvasPoint, float steps) override;

    // Tuning, in points and seconds.
    static constexpr float kTouchSlop = 10.0f;         // a touch moving less is a tap
    static constexpr double kFriction = 2.0;           // a flick's speed falls by e every 0.5 s
    static constexpr double kRestSpeed = 5.0;          // points per second: slower is at rest
    static constexpr double kSpring = 150.0;           // the bounce's pull (per s^2)
    static constexpr double kVelocityWindow = 0.1;     // a flick's speed is the finger's over this
    static constexpr double kAnimationDuration = 0.3;  // an animated setContentOffset
    static constexpr float kWheelStep = 60.0f;         // one wheel notch

private:
    enum class Mode { Rest, Free, Animated };
    struct Visible {
        int row;
        std::shared_ptr<Node> view;
    };
    struct Sample {
        double time;
        double offset;
    };

    void setOffset(double offset);
    void layoutRows();
    void takeBack(std::size_t visibleIndex);
    void startMotion(Mode mode);
    void stopMotion();
    void tick(double dt);
    void step(double dt);
    double now() const;
    double releaseVelocity() const;
    void endTouch(bool releasedOnTable, Vec2 point);

    std::weak_ptr<TableDataSource> source_;
    std::weak_ptr<TableDelegate> delegate_;
    std::vector<double> rowTop_{0.0};  // row i spans rowTop_[i] … rowTop_[i + 1] from the top
    std::vector<Size> rowSizes_;
    std::vector<Visible> visible_;
    std::vector<std::shared_ptr<Node>> reusable_;

    double offset_ = 0.0;
    double velocity_ = 0.0;  // points per second, positive = offset growing
    Mode mode_ = Mode::Rest;
    int ticker_ = 0;
    double animFrom_ = 0.0, animTo_ = 0.0, animElapsed_ = 0.0;

    int finger_ = -1;        // the finger driving the list, -1 when none
    bool dragging_ = false;  // it moved past the slop
    bool caught_ = false;    // it came down on a moving list: stopping it is not a tap
    double pull_ = 0.0;      // the drag's offset before the ends' resistance
    std::vector<Sample> samples_;
};

}  // namespace engine
