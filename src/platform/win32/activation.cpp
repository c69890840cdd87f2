#include "platform/win32/activation.h"

namespace orvanth::win32 {

ActivationRequests::ActivationRequests(HWND window, const wchar_t* name)
    : window_(window), message_(::RegisterWindowMessageW(name)) {
  // The filter's refusal leaves nothing to do: see the header.
  if (message_) ::ChangeWindowMessageFilterEx(window_, message_, MSGFLT_ALLOW, nullptr);
}

bool ActivationRequests::Handle(UINT msg) const {
  if (!message_ || msg != message_) return false;
  if (::IsIconic(window_)) ::ShowWindow(window_, SW_RESTORE);
  ::SetForegroundWindow(window_);
  return true;
}

}  // namespace orvanth::win32
