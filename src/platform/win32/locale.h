#pragma once

#include <windows.h>

#include "platform/time_text.h"

namespace orvanth::win32 {

// The long time format of a locale, as the system reports it.
TimeFormat ReadTimeFormat(LCID locale);

// The format that every time conversion of the program uses. Loaded from the
// thread's locale at start.
const TimeFormat& CurrentTimeFormat();
// Re-reads the format after the user changed the regional settings: the thread's
// locale is set to the user's default first.
void ReloadTimeFormatFromUserDefault();

}  // namespace orvanth::win32
