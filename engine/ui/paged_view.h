// A paged view: pages side by side, one in view at a time, turned by a horizontal swipe. A swipe
// that passes a third of the view's width, or a quick flick, turns one page in its direction; the
// view then settles on that page (or back on its own) with a short ease-out. There is no turn past
// the first or the last page: a drag beyond them gives way at a third of the finger's distance and
// springs back. The view owns its pages' positions, and its pages draw and take touches only
// inside its rectangle. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/ui/widget.h"

namespace engine {

class PagedView;

// Called once the view has settled on a page other than the one it showed before.
using PageTurnHandler = std::function<void(PagedView& view, int page)>;

class PagedView : public Widget {
public:
    // Seconds the view takes to settle on a page after the finger lifts.
    static constexpr double kSettleSeconds = 0.25;
    // A flick: at least this fast (points per second, over the last kFlickWindow seconds of the
    // drag) and this far (points) in one direction turns the page even short of a third.
    static constexpr float kFlickSpeed = 800.0f;
    static constexpr float kFlickDistance = 20.0f;
    static constexpr double kFlickWindow = 0.1;

    // A view of `size` points; anchor and position as for any node.
    static std::shared_ptr<PagedView> create(Size size);
    PagedView();
    const char* kind() const override { return "PagedView"; }

    // Appends a page (any node; a null page is ignored). Page i lies i view-widths right of the
    // first; its anchor is kept, so its lower-left corner lines up with the view's.
    void addPage(std::shared_ptr<Node> page);
    std::size_t pageCount() const { return pages_.size(); }
    std::shared_ptr<Node> pageAt(std::size_t index) const;

    // The page in view, from 0 (0 while there are no pages). During a settle: the page it settles on.
    int page() const { return page_; }
    // Shows page `index` (clamped to the pages there are), at once or with the settle animation.
    void scrollToPage(int index, bool animated = false);
    // How far the pages are shifted now (points, 0 for page 0, −width × i for page i at rest).
    float scrollOffset() const { return offset_; }
    bool isSettling() const { return settleTimer_ != 0; }

    void setPageTurnHandler(PageTurnHandler handler) { turned_ = std::move(handler); }

    std::optional<Rect> clipBox() const override { return canvasBox(); }
    void dumpFields(std::string& out) const override;

    bool onTouchBegan(const Touch& touch) override;
    void onTouchMoved(const Touch& touch) override;
    void onTouchEnded(const Touch& touch) override;
    void onTouchCancelled(const Touch& touch) override;
    void onTouchDropped(const Touch& touch) override;
    // Each whole wheel notch turns one page, with the settle animation: towards the first page for
    // positive steps (up), towards the last for negative ones; touchpad fractions add up to a
    // notch. Ignored while a finger drags the pages.
    bool onWheel(Vec2 canvasPoint, float steps) override;

private:
    float width() const { return contentSize().width; }
    float restOffset(int index) const { return -width() * float(index); }
    void layout();
    // The finger's horizontal distance from where it came down, in the view's own points.
    float dragDistance(const Touch& touch) const;
    void release(const Touch& touch);
    void settleOn(int index);
    void stopSettling();
    double now() const;

    std::vector<std::shared_ptr<Node>> pages_;
    int page_ = 0;
    int shownPage_ = 0;  // the page last reported to the turn handler
    float offset_ = 0.0f;
    PageTurnHandler turned_;

    // The finger that drags the pages (only one at a time; others are refused).
    int finger_ = -1;
    float grabOffset_ = 0.0f;
    struct Sample {
        double time;
        float distance;
    };
    std::vector<Sample> samples_;

    float wheelSteps_ = 0.0f;  // wheel fractions short of a notch

    int settleTimer_ = 0;
    // Engine time the settle started at; unknown while the view hangs in no director's scene (a
    // screen still building itself), and then taken on the settle timer's first call.
    std::optional<double> settleStart_;
    float settleFrom_ = 0.0f, settleTo_ = 0.0f;
};

}  // namespace engine
