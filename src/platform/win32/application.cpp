#include "platform/win32/application.h"

#include <commctrl.h>

#include <cwchar>
#include <vector>

#include "platform/error_text.h"
#include "platform/path.h"
#include "platform/win32/errors.h"
#include "platform/win32/form.h"
#include "platform/win32/text.h"

namespace orvanth::win32 {
namespace {

// Posted to the application window by BringErrorBoxForward.
constexpr UINT kBringErrorBoxForward = WM_APP + 1;

// The thread's visible, enabled top-level windows other than `except`, disabled
// until Enable, or until the object goes.
class DisabledWindows {
 public:
  explicit DisabledWindows(HWND except) : except_(except) {
    // Enumeration of the thread's own windows cannot fail.
    ::EnumThreadWindows(::GetCurrentThreadId(), &DisabledWindows::Collect, reinterpret_cast<LPARAM>(this));
    for (HWND window : windows_) ::EnableWindow(window, FALSE);
  }
  ~DisabledWindows() { Enable(); }
  DisabledWindows(const DisabledWindows&) = delete;
  DisabledWindows& operator=(const DisabledWindows&) = delete;

  void Enable() {
    for (HWND window : windows_) {
      if (::IsWindow(window)) ::EnableWindow(window, TRUE);
    }
    windows_.clear();
  }

 private:
  static BOOL CALLBACK Collect(HWND window, LPARAM self) {
    auto* disabled = reinterpret_cast<DisabledWindows*>(self);
    if (window != disabled->except_ && ::IsWindowVisible(window) && ::IsWindowEnabled(window)) {
      disabled->windows_.push_back(window);
    }
    return TRUE;
  }

  HWND except_;
  std::vector<HWND> windows_;
};

// A window that is there, shows and may be made active.
bool Shows(HWND window) { return window && ::IsWindow(window) && ::IsWindowVisible(window); }

}  // namespace

// One error box (or another box of ShowMessageBox), from before the system
// makes it until after it is gone.
//
// The box is owned by the hidden application window, which can take no
// activation; were the other windows enabled only after the box had gone, the
// system would have handed the activation to another program's window as the
// box went, and the watchdog's window would not get it back. So the scope
// watches the box from the moment it is made (a CBT hook on the thread sees its
// creation, a subclass its messages) and, when one of its buttons is pressed,
// before the box starts to close, enables the windows and activates the one that
// was active before it, then gives the focus back to the control that had it.
// The box, no longer active, then closes without the system choosing another
// window. Should the hook or the subclass be refused, the windows come back
// after the box has gone, as the system allows.
class TApplication::ErrorBoxScope {
 public:
  explicit ErrorBoxScope(TApplication& application)
      : application_(application),
        outer_(application.error_box_scope_),
        active_(::GetActiveWindow()),
        focus_(::GetFocus()),
        disabled_(application.Handle()),
        hook_(::SetWindowsHookExW(WH_CBT, &ErrorBoxScope::CbtHook, nullptr, ::GetCurrentThreadId())) {
    application_.error_box_scope_ = this;
    innermost_ = this;
  }
  ~ErrorBoxScope() {
    if (!released_) {
      released_ = true;
      disabled_.Enable();
      // The box has gone and the system has chosen the next window already;
      // within the program, the one that was active is active again.
      if (Shows(active_)) ::SetActiveWindow(active_);
    }
    RestoreFocus();
    // A hook that was set is removed; the system refuses only a hook it never set.
    if (hook_) ::UnhookWindowsHookEx(hook_);
    application_.error_box_scope_ = outer_;
    innermost_ = outer_;
  }
  ErrorBoxScope(const ErrorBoxScope&) = delete;
  ErrorBoxScope& operator=(const ErrorBoxScope&) = delete;

  // The box while it shows: this one's, or else the box it shows over.
  HWND Box() const {
    if (box_ && !released_) return box_;
    return outer_ ? outer_->Box() : nullptr;
  }

 private:
  // Sees each window the thread makes while the box is up: the box is the dialog
  // owned by the application window.
  static LRESULT CALLBACK CbtHook(int code, WPARAM wp, LPARAM lp) {
    ErrorBoxScope* scope = innermost_;
    if (code == HCBT_CREATEWND && scope && !scope->box_) {
      const HWND window = reinterpret_cast<HWND>(wp);
      const CREATESTRUCTW* create = reinterpret_cast<CBT_CREATEWNDW*>(lp)->lpcs;
      wchar_t window_class[16] = {};
      ::GetClassNameW(window, window_class, 16);
      if (create->hwndParent == scope->application_.Handle() && std::wcscmp(window_class, L"#32770") == 0) {
        scope->box_ = window;
        // Refused, the box is still known to the forms; its windows come back after it has gone.
        ::SetWindowSubclass(window, &ErrorBoxScope::BoxProc, 0, reinterpret_cast<DWORD_PTR>(scope));
      }
    }
    return ::CallNextHookEx(nullptr, code, wp, lp);
  }

  // The box's messages before its own: OK, Yes or No, or Escape and the close
  // button, which the box takes as Cancel, close it once the box has them.
  static LRESULT CALLBACK BoxProc(HWND box, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self) {
    const WORD id = LOWORD(wp);
    if (msg == WM_COMMAND && (id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO)) {
      reinterpret_cast<ErrorBoxScope*>(self)->Release();
    }
    // The subclass goes before its window does.
    if (msg == WM_NCDESTROY) ::RemoveWindowSubclass(box, &ErrorBoxScope::BoxProc, 0);
    return ::DefSubclassProc(box, msg, wp, lp);
  }

  // The box is about to close: the windows are enabled, and if the box is the
  // active window, the window that was active before it takes the activation
  // now, while the program may still give it.
  void Release() {
    if (released_) return;
    released_ = true;  // from here on the forms no longer send the box forward
    const bool box_active = ::GetActiveWindow() == box_;
    disabled_.Enable();
    if (box_active) {
      const HWND main_form = application_.main_form_;
      const HWND next = Shows(active_) && active_ != box_ ? active_ : Shows(main_form) ? main_form : nullptr;
      if (next) ::SetActiveWindow(next);
    }
    RestoreFocus();
  }

  // The control that had the focus has it again, once its window is the active one.
  void RestoreFocus() {
    if (focus_ && ::IsWindow(focus_) && ::GetAncestor(focus_, GA_ROOT) == ::GetActiveWindow() &&
        ::GetFocus() != focus_) {
      ::SetFocus(focus_);
    }
  }

  // The box whose creation the thread's hook is waiting for.
  static thread_local ErrorBoxScope* innermost_;

  TApplication& application_;
  ErrorBoxScope* outer_;
  HWND active_;
  HWND focus_;
  DisabledWindows disabled_;
  HHOOK hook_;
  HWND box_ = nullptr;
  bool released_ = false;
};

thread_local TApplication::ErrorBoxScope* TApplication::ErrorBoxScope::innermost_ = nullptr;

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
  // The taskbar's broadcast comes from Explorer, at a lower integrity level than
  // a copy run as administrator, which would not get it otherwise. A refusal
  // leaves that copy without it, as before.
  if (taskbar_created_) ::ChangeWindowMessageFilterEx(Handle(), taskbar_created_, MSGFLT_ALLOW, nullptr);
  SetExceptionHandler([this](const std::exception& e) { ShowException(e); });
}

TApplication::~TApplication() { SetExceptionHandler(nullptr); }

void TApplication::ShowException(const std::exception& error) {
  const std::string shown = MessageWithFullStop(error.what());
  if (OnErrorShown) OnErrorShown(shown);
  ShowMessageBox(shown, MB_ICONSTOP);
}

int TApplication::ShowMessageBox(const std::string& text, UINT icon, UINT buttons) {
  const std::wstring wide = Widen(text);
  int answer = 0;
  ++error_boxes_;
  {
    ErrorBoxScope scope(*this);
    // A box that cannot be shown answers 0: nothing was chosen.
    answer = ::MessageBoxW(Handle(), wide.c_str(), title_.c_str(), buttons | icon);
  }
  --error_boxes_;
  return answer;
}

HWND TApplication::ErrorBox() const { return error_box_scope_ ? error_box_scope_->Box() : nullptr; }

void TApplication::BringErrorBoxForward() {
  // Lost only when the thread's queue is full, and then the next click asks again.
  ::PostMessageW(Handle(), kBringErrorBoxForward, 0, 0);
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
  if (msg == kBringErrorBoxForward) {
    // The program has the input or the activation that asked for it, so the
    // system lets it set the foreground; refused, the box stays where it is.
    if (const HWND box = ErrorBox()) ::SetForegroundWindow(box);
    return 0;
  }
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
