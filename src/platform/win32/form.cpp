#include "platform/win32/form.h"

#include <algorithm>

#include "platform/caption_layout.h"
#include "platform/win32/application.h"
#include "platform/win32/control.h"
#include "platform/win32/dpi.h"
#include "platform/win32/errors.h"

namespace orvanth::win32 {
namespace {

bool IsButtonDown(UINT mouse_message) {
  return mouse_message == WM_LBUTTONDOWN || mouse_message == WM_RBUTTONDOWN || mouse_message == WM_MBUTTONDOWN ||
         mouse_message == WM_XBUTTONDOWN || mouse_message == WM_NCLBUTTONDOWN ||
         mouse_message == WM_NCRBUTTONDOWN || mouse_message == WM_NCMBUTTONDOWN ||
         mouse_message == WM_NCXBUTTONDOWN;
}

}  // namespace

TForm::TForm(TApplication& application, const std::wstring& window_class, const std::wstring& caption, int left,
             int top, int width, int height)
    : application_(application) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  // Shared icons and cursor: the system frees them. Without an icon the window
  // simply shows the default one.
  wc.hIcon = ::LoadIconW(instance, L"MAINICON");
  wc.hIconSm = static_cast<HICON>(::LoadImageW(instance, L"MAINICON", IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                               ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = window_class.c_str();
  window_.Create(*this, wc, WS_EX_CONTROLPARENT | WS_EX_APPWINDOW, caption.c_str(),
                 WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, left, top, width, height, nullptr);
  application_.SetMainForm(window_.get());
  // The design is in 96-DPI pixels: scale the outer size for the monitor's DPI.
  ApplyDpi(WindowDpi(window_.get()));
  if (dpi_ != 96) {
    ::SetWindowPos(window_.get(), nullptr, left, top, Scale(width), Scale(height), SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

TForm::~TForm() = default;

int TForm::Scale(int pixels96) const { return ::MulDiv(pixels96, static_cast<int>(dpi_), 96); }

void TForm::ApplyDpi(UINT dpi) {
  dpi_ = dpi;
  // 8 points, the height -11 of the design at 96 DPI. Should the system refuse the
  // font, the controls keep the system font: readable, only plainer.
  font_.reset(::CreateFontW(-Scale(11), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS Shell Dlg 2"));
  for (TControl* control : controls_) control->ApplyLayout();
  MakeRoomForCaptions();
}

void TForm::MakeRoomForCaptions() {
  std::vector<TControl*> placed;
  std::vector<LaidOutControl> boxes;
  for (TControl* control : controls_) {
    if (!control->Handle()) continue;
    const RECT r = control->Bounds();
    placed.push_back(control);
    boxes.push_back({{r.left, r.top, r.right, r.bottom}, control->AutoSized()});
  }
  const int needed = orvanth::MakeRoomForCaptions(boxes, Scale(6), Scale(4));
  for (size_t i = 0; i < placed.size(); ++i) {
    const RECT was = placed[i]->Bounds();
    if (boxes[i].box.left != was.left) {
      ::SetWindowPos(placed[i]->Handle(), nullptr, boxes[i].box.left, boxes[i].box.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  RECT client, outer;
  ::GetClientRect(window_.get(), &client);
  ::GetWindowRect(window_.get(), &outer);
  if (needed > client.right) {
    ::SetWindowPos(window_.get(), nullptr, 0, 0, outer.right - outer.left + needed - client.right,
                   outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TForm::Create() {
  MakeRoomForCaptions();  // every control is in place by now
  Guarded([this] { DoCreate(); });
}

void TForm::Show() {
  ::ShowWindow(window_.get(), SW_SHOWNORMAL);
  ::UpdateWindow(window_.get());
  if (HWND first = ::GetNextDlgTabItem(window_.get(), nullptr, FALSE)) ::SetFocus(first);
}

void TForm::PostToSelf(UINT msg) {
  // Fails only for a window that is gone, which then has nothing left to do.
  ::PostMessageW(window_.get(), msg, 0, 0);
}

void TForm::Release() { window_.Destroy(); }

void TForm::Close() {
  try {
    DoClose();
  } catch (const std::exception& e) {
    HandleException(e);
    return;  // the close is abandoned: the window stays
  }
  window_.Destroy();
}

LRESULT TForm::HandleMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  bool handled = false;
  Guarded([&] { handled = FormMessage(msg, wp, lp, result); });
  if (handled) return result;
  switch (msg) {
    case WM_COMMAND:
      // Behind an error box the form takes no commands, as behind any modal box.
      if (application_.ShowsErrorBox()) return 0;
      if (TControl* control = TControl::FromHandle(reinterpret_cast<HWND>(lp))) {
        Guarded([&] { control->HandleCommand(HIWORD(wp)); });
        return 0;
      }
      break;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lp);
      if (TControl* control = TControl::FromHandle(header->hwndFrom)) {
        LRESULT result = 0;
        Guarded([&] { result = control->HandleNotify(header); });
        return result;
      }
      break;
    }
    case WM_CLOSE:
      // One box at a time: a close asked for while an error box shows is dropped,
      // and is asked for again once the box is closed.
      if (!application_.ShowsErrorBox()) Close();
      return 0;
    case WM_DESTROY:
      // The application ends with its main form.
      if (application_.IsMainForm(hwnd)) ::PostQuitMessage(0);
      return 0;
    case WM_SETCURSOR:
      // A click on the window while an error box shows, when the window takes no
      // input, brings the box forward, as a click on the owner of a modal box
      // does; the system then beeps as for any click on a disabled window.
      if (static_cast<short>(LOWORD(lp)) == HTERROR && IsButtonDown(HIWORD(lp)) && application_.ErrorBox()) {
        application_.BringErrorBoxForward();
      }
      break;
    case WM_ACTIVATE:
      // Activated while an error box shows, from the taskbar, Alt+Tab or another
      // start of the program: the box comes forward once this activation is done.
      if (LOWORD(wp) != WA_INACTIVE && application_.ErrorBox()) application_.BringErrorBoxForward();
      break;
    case WM_QUERYENDSESSION:
      Guarded([&] { DoSessionEndAllowed((lp & ENDSESSION_CLOSEAPP) != 0); });
      return TRUE;
    case WM_ENDSESSION:
      Guarded([&] {
        if (wp) {
          DoSessionEnd((lp & ENDSESSION_CLOSEAPP) != 0);
        } else {
          DoSessionEndCancelled();
        }
      });
      return 0;
    case WM_DPICHANGED: {
      ApplyDpi(HIWORD(wp));
      const RECT* r = reinterpret_cast<RECT*>(lp);
      ::SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case CM_DIALOGKEY:
      Guarded([&] { DialogKey(static_cast<int>(wp)); });
      return 0;
  }
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace orvanth::win32
