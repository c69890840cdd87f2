#include "platform/win32/application.h"

#include <commctrl.h>

#include <vector>

#include "platform/error_text.h"
#include "platform/path.h"
#include "platform/win32/errors.h"
#include "platform/win32/form.h"
#include "platform/win32/text.h"

namespace orvanth::win32 {
namespace {

// The thread's visible, enabled top-level windows other than `except`, disabled
// for as long as the object lives; then enabled again, and the window that was
// active is active again.
class DisabledWindows {
 public:
  explicit DisabledWindows(HWND except) : except_(except), active_(::GetActiveWindow()) {
    // Enumeration of the thread's own windows cannot fail.
    ::EnumThreadWindows(::GetCurrentThreadId(), &DisabledWindows::Collect, reinterpret_cast<LPARAM>(this));
    for (HWND window : windows_) ::EnableWindow(window, FALSE);
  }
  ~DisabledWindows() {
    for (HWND window : windows_) {
      if (::IsWindow(window)) ::EnableWindow(window, TRUE);
    }
    if (active_ && ::IsWindow(active_)) ::SetActiveWindow(active_);
  }
  DisabledWindows(const DisabledWindows&) = delete;
  DisabledWindows& operator=(const DisabledWindows&) = delete;

 private:
  static BOOL CALLBACK Collect(HWND window, LPARAM self) {
    auto* disabled = reinterpret_cast<DisabledWindows*>(self);
    if (window != disabled->except_ && ::IsWindowVisible(window) && ::IsWindowEnabled(window)) {
      disabled->windows_.push_back(window);
    }
    return TRUE;
  }

  HWND except_;
  HWND active_;
  std::vector<HWND> windows_;
};

}  // namespace

TApplication::TApplication() {
  // Without the up-down class registered, the time field's standard buttons could
  // not be made; a failure here shows as that window's creation error.
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
  ::InitCommonControlsEx(&icc);

  title_ = Widen(FileNamePart(WithoutExtension(Narrow(ModulePath()))));

  WNDCLASSEXW wc{};
  // A shared icon: the system frees it.
  wc.hIcon = ::LoadIconW(::GetModuleHandleW(nullptr), L"MAINICON");
  wc.lpszClassName = L"TApplication";
  window_.Create(*this, wc, 0, title_.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 0, nullptr);
  // 0 when the system has no message left to give, and then no broadcast matches it.
  taskbar_created_ = ::RegisterWindowMessageW(L"TaskbarCreated");
  SetExceptionHandler([this](const std::exception& e) { ShowException(e); });
}

TApplication::~TApplication() { SetExceptionHandler(nullptr); }

void TApplication::ShowException(const std::exception& error) {
  const std::string shown = MessageWithFullStop(error.what());
  if (OnErrorShown) OnErrorShown(shown);
  const std::wstring text = Widen(shown);
  ++error_boxes_;
  {
    DisabledWindows disabled(Handle());
    // The box's answer is always OK; a box that cannot be shown leaves nothing to do.
    ::MessageBoxW(Handle(), text.c_str(), title_.c_str(), MB_OK | MB_ICONSTOP);
  }
  --error_boxes_;
}

int TApplication::Run(TForm& main_form) {
  main_form_ = main_form.Handle();
  main_form.Show();
  MSG msg;
  // GetMessage gives -1 only for an invalid window handle, which a null filter rules out.
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // The form's keyboard interface: Tab between the controls. Only keys take part
    // in it; every other message (the watchdog's timer among them, once a second
    // for months) goes straight to its window, as the dialog check would send it.
    const bool key = msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST;
    if (key && main_form.Handle() && ::IsDialogMessageW(main_form.Handle(), &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

LRESULT TApplication::HandleMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SETTINGCHANGE || (taskbar_created_ && msg == taskbar_created_)) {
    if (OnSettingsChange) Guarded([this] { OnSettingsChange(); });
    return 0;
  }
  // A close request to the application is a close of its main window.
  if (msg == WM_CLOSE) {
    if (::IsWindow(main_form_)) ::SendMessageW(main_form_, WM_CLOSE, 0, 0);
    return 0;
  }
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace orvanth::win32
