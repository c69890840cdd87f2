// Wrong: portable code that reaches for Windows SDK headers other than
// <windows.h>, in angle brackets and in quotes. Right: the standard library,
// GoogleTest, and the project's own headers beside it.
#pragma once
#include <cstdint>
#include <string>
#include <winreg.h>
#include "shellapi.h"
#include <gtest/gtest.h>
#include "platform/moment.h"
