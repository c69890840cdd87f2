// Wrong: portable code that reaches for Win32, three times. Right: a floor below.
#include <windows.h>
#include <commctrl.h>
#include "platform/win32/text.h"
#include "watch/target.h"
