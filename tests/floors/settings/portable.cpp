// Wrong: portable code that reaches for Win32, twice. Right: a floor below.
#include <windows.h>
#include "platform/win32/text.h"
#include "restart/target.h"
