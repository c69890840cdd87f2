// Right: Win32 code includes Win32 headers and its own floor.
#pragma once
#include <windows.h>
#include "platform/path.h"
