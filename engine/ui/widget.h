// Base of the nodes that take touches (buttons, sliders, paged views, tables): an
// enabled flag and the touch hooks the dispatcher calls. Main thread only.
#pragma once

#include "engine/core/node.h"
#include "engine/core/touch.h"

namespace engine {

class Widget : public Node {
public:
    // A disabled widget takes no touches (and a finger already on it gives no click).
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }

    bool takesTouches() const override { return enabled_; }
    std::optional<bool> dumpEnabled() const override { return enabled_; }

protected:
    // Called when the enabled flag changes.
    virtual void onEnabledChanged() {}

private:
    bool enabled_ = true;
};

}  // namespace engine
