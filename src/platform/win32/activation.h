// A window that another start of the program brings to the front. The other
// copy finds the window, lets its process set the foreground
// (AllowSetForegroundWindow) and posts it a registered message; the window then
// restores and raises itself, which the system allows it by then.
#pragma once

#include <windows.h>

namespace orvanth::win32 {

class ActivationRequests {
 public:
  // Registers the message `name` and lets it through `window`'s message filter,
  // so that a copy started without elevation can ask this one, perhaps elevated,
  // to come forward (the filter keeps lower processes' messages out otherwise).
  // Should the system refuse either, the request is simply never taken: the
  // other start still ends, and only the window stays where it is.
  ActivationRequests(HWND window, const wchar_t* name);

  // True when `msg` is the request: the window is restored if minimised and
  // brought to the front.
  bool Handle(UINT msg) const;

 private:
  HWND window_;
  UINT message_ = 0;
};

}  // namespace orvanth::win32
