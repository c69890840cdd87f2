// Right: Win32 code includes Win32 headers and its own floor.
#pragma once
#include <windows.h>
#include <shlobj.h>
#include "platform/path.h"
