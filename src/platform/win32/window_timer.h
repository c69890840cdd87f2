#pragma once

#include "platform/timer.h"

namespace orvanth::win32 {

// A window timer on a hidden message-only window of its own; the ticks arrive as
// WM_TIMER through the thread's message loop and never pile up.
TTimer::BackendFactory WindowTimerBackend();

}  // namespace orvanth::win32
