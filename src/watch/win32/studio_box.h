// The box that stops the studio: a message box or dialog of its own process
// standing before its disabled window. Looked at without waiting on the studio:
// whether its window is enabled is a question the system answers from its own
// records; only the box's text needs the studio's thread, and that is asked
// once per box with a short timeout for each control.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>

#include "watch/studio_conditions.h"

namespace orvanth::win32 {

// What is read of a box at most: characters in all (caption and text), and how
// long each control may take to give its text.
inline constexpr std::size_t kBoxTextChars = 500;
inline constexpr UINT kBoxTextTimeoutMs = 200;

// The box before `window` (a window of process `pid`): none while the window is
// enabled; else a visible, enabled top-level window of the same process, a
// system box or dialog (class #32770) first, then one that `window` owns, then
// any other. Null when none stands.
HWND FindBlockingBox(HWND window, DWORD pid);

// The text of one window, at most `room` characters, through WM_GETTEXT, which
// the system carries across processes: SendMessageTimeoutW with SMTO_BLOCK (no
// tick comes inside this one while it waits) and kBoxTextTimeoutMs. Nothing
// when refused: a thread that does not answer in time or that the system sees
// hung, or a studio of a higher integrity level than the watchdog's, to which
// Windows may let no such message through (ERROR_ACCESS_DENIED), or let it
// pass and drop it (an empty text).
std::optional<std::wstring> SentWindowText(HWND window, std::size_t room);
using WindowTextReader = std::optional<std::wstring> (*)(HWND window, std::size_t room);

// The box's caption and what its controls say: of a system box or dialog its
// static texts (the buttons' "OK" says nothing), of a box of another class every
// control's text, pictures left out; joined by spaces, at most kBoxTextChars in
// all, read within about a second. A caption that `read` refuses or gives empty
// is the one the system keeps (GetWindowTextW, no message).
BoxText ReadBoxText(HWND box, WindowTextReader read = SentWindowText);

}  // namespace orvanth::win32
