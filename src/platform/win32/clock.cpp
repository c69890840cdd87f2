#include "platform/win32/clock.h"

#include <windows.h>

namespace orvanth {

// GetLocalTime cannot fail.
Moment LocalClock::Now() {
  SYSTEMTIME t;
  ::GetLocalTime(&t);
  return EncodeDate(t.wYear, t.wMonth, t.wDay) + EncodeTimeOfDay(t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

Moment LocalClock::Today() {
  SYSTEMTIME t;
  ::GetLocalTime(&t);
  return EncodeDate(t.wYear, t.wMonth, t.wDay);
}

}  // namespace orvanth
