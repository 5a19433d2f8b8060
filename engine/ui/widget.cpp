// The enabled flag shared by every widget.
#include "engine/ui/widget.h"

namespace engine {

void Widget::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    onEnabledChanged();
}

}  // namespace engine
