// The debug log lives in core (every layer writes to it); this path still leads there while code
// written against it is being moved over. New code includes "engine/core/log.h".
#pragma once

#include "engine/core/log.h"
