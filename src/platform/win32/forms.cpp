/*
 * Wraps a hidden application window, one or more forms and their child controls around the Win32
 * message loop. Windows messages reach static window procedures, which find the C++ object through
 * the pointer kept in GWLP_USERDATA; the form then hands WM_COMMAND and WM_NOTIFY on to the
 * control that sent them. Layout starts from 96-DPI design rectangles: a form sets its DPI and
 * font first, has its controls place themselves, then shifts those that a label would overlap. An
 * object clears its window's pointer before it dies, so late messages fall through to default
 * handling.
 */
#include "platform/win32/forms.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>

#include "platform/error_text.h"
#include "platform/win32/errors.h"
#include "platform/win32/text.h"

namespace orvanth::win32 {
namespace {

TApplication* g_application = nullptr;

HINSTANCE Instance() { return ::GetModuleHandleW(nullptr); }

// The reported length can exceed what is really copied, so the text is cut to the count
// GetWindowTextW returns. The extra element is room for the terminating null.
std::wstring WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int n = ::GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(n));
  return text;
}

// A text is measured in whatever font the device context holds, so the wanted one is selected
// first and the old one put back before the release. The size stays 0 by 0 if measuring fails.
SIZE TextExtent(HWND window, HFONT font, const std::wstring& text) {
  HDC dc = ::GetDC(window);
  const HGDIOBJ old = ::SelectObject(dc, font);
  SIZE size{};
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(window, dc);
  return size;
}

// GetWindowRect answers in screen coordinates; both corners are mapped together into the parent's
// client area, the system that MoveWindow and SetWindowPos use for a child.
RECT ClientBounds(HWND child) {
  RECT r;
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

UINT WindowDpi(HWND window) {
  const UINT dpi = window ? ::GetDpiForWindow(window) : 0;
  return dpi ? dpi : 96;
}

// The first id handed out is 101, clear of the standard dialog ids such as IDOK (1) and IDCANCEL
// (2), which IsDialogMessageW produces for Enter and Escape.
int NextControlId() {
  static int id = 100;
  return ++id;
}

}  // namespace

// ---- TApplication ----------------------------------------------------------

TApplication::TApplication() {
  g_application = this;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
  ::InitCommonControlsEx(&icc);

  const std::wstring path = ModulePath();
  // From C:\Tools\demo.exe this keeps demo.exe, and the next step leaves demo. With no separator,
  // npos + 1 wraps to 0 and the whole text is kept. Only the last dot counts, so a.b.exe gives
  // a.b.
  title_ = path.substr(path.find_last_of(L"\\:") + 1);
  if (const auto dot = title_.rfind(L'.'); dot != std::wstring::npos) title_.resize(dot);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &TApplication::WndProc;
  wc.hInstance = Instance();
  wc.hIcon = ::LoadIconW(Instance(), L"MAINICON");
  wc.lpszClassName = L"TApplication";
  ::RegisterClassExW(&wc);
  // The last argument comes back in WM_NCCREATE, where WndProc stores it as the window's object
  // pointer. WS_VISIBLE is left out, so the window stays hidden.
  window_.reset(::CreateWindowExW(0, L"TApplication", title_.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0,
                                  0, 0, nullptr, nullptr, Instance(), this));
  taskbar_created_ = ::RegisterWindowMessageW(L"TaskbarCreated");
  SetExceptionHandler([this](const std::exception& e) { ShowException(e); });
}

TApplication::~TApplication() {
  // The window is a member and outlives this body, so its pointer is cleared first: messages sent
  // while it is destroyed must not reach a half-destroyed object. The exception handler captured
  // `this` and has to go too.
  if (window_) ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
  SetExceptionHandler(nullptr);
  g_application = nullptr;
}

// Requires a living TApplication; the pointer is null before its constructor and after its
// destructor.
TApplication& Application() { return *g_application; }

void TApplication::ShowException(const std::exception& error) {
  const std::wstring text = Widen(MessageWithFullStop(error.what()));
  ::MessageBoxW(Handle(), text.c_str(), title_.c_str(), MB_OK | MB_ICONSTOP);
}

int TApplication::Run(TForm& main_form) {
  main_form_ = main_form.Handle();
  main_form.Show();
  MSG msg;
  // GetMessageW gives 0 for WM_QUIT and -1 for an error, and both end the loop. IsDialogMessageW
  // dispatches what it accepts, so such a message must not be dispatched again. The handle is
  // tested because the form's window can be gone while messages are still queued.
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // The form's keyboard interface: Tab between the controls.
    if (main_form.Handle() && ::IsDialogMessageW(main_form.Handle(), &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

LRESULT CALLBACK TApplication::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
  }
  auto* self = reinterpret_cast<TApplication*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // A registered message number of 0 means registration failed or has not happened yet; without
  // that test WM_NULL, which is also 0, would count as a new taskbar.
  if (self && (msg == WM_SETTINGCHANGE || (self->taskbar_created_ && msg == self->taskbar_created_))) {
    if (self->OnSettingsChange) Guarded([self] { self->OnSettingsChange(); });
    return 0;
  }
  // A close request to the application is a close of its main window.
  if (self && msg == WM_CLOSE) {
    // main_form_ keeps its value after the form's window is destroyed, hence the IsWindow test.
    // Returning 0 keeps DefWindowProcW from destroying the application's own window.
    if (::IsWindow(self->main_form_)) ::SendMessageW(self->main_form_, WM_CLOSE, 0, 0);
    return 0;
  }
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

// ---- TControl --------------------------------------------------------------

TControl::TControl(TForm& owner, int left, int top, int width, int height) : owner_(owner) {
  SetDesignBounds(left, top, width, height);
  owner.Register(*this);
}

// The form must still exist here, since the control takes itself off the form's list. The window
// may already have gone, because Windows destroys children with their parent.
TControl::~TControl() {
  owner_.Unregister(*this);
  if (::IsWindow(handle_)) {
    // No notification of the dying window may reach this object any more.
    ::SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    ::DestroyWindow(handle_);
  }
}

// Stores edges, not sizes: 10, 20, 75, 25 becomes {10, 20, 85, 45}. The window does not move until
// ApplyLayout runs.
void TControl::SetDesignBounds(int left, int top, int width, int height) {
  bounds_ = {left, top, left + width, top + height};
}

void TControl::CreateHandle(const wchar_t* window_class, const std::wstring& text, DWORD style, DWORD ex_style) {
  // Created with no size, then placed by ApplyLayout. The object pointer is set only after
  // creation, so notifications sent during creation find no control and get default handling.
  handle_ = ::CreateWindowExW(ex_style, window_class, text.c_str(), style | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                              owner_.Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextControlId())),
                              Instance(), nullptr);
  ::SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Called from a derived constructor, this virtual call reaches the override of the class being
  // constructed, not one of a class derived further.
  ApplyLayout();
}

void TControl::ApplyLayout() {
  if (!handle_) return;
  ::MoveWindow(handle_, owner_.Scale(bounds_.left), owner_.Scale(bounds_.top),
               owner_.Scale(bounds_.right - bounds_.left), owner_.Scale(bounds_.bottom - bounds_.top), TRUE);
  ::SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(owner_.Font()), TRUE);
}

// The window's user data must be a TControl pointer or 0, as it is cast unchecked. A null handle,
// as in WM_COMMAND from a menu, gives null.
TControl* TControl::FromHandle(HWND handle) {
  return handle ? reinterpret_cast<TControl*>(::GetWindowLongPtrW(handle, GWLP_USERDATA)) : nullptr;
}

// ---- TForm -----------------------------------------------------------------

TForm::TForm(const std::wstring& window_class, const std::wstring& caption, int left, int top, int width,
             int height) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &TForm::WndProc;
  wc.hInstance = Instance();
  wc.hIcon = ::LoadIconW(Instance(), L"MAINICON");
  wc.hIconSm = static_cast<HICON>(::LoadImageW(Instance(), L"MAINICON", IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                               ::GetSystemMetrics(SM_CYSMICON), 0));
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  // A system colour used as a class brush is passed as its index plus one, so that colour 0
  // differs from no brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = window_class.c_str();
  ::RegisterClassExW(&wc);
  window_.reset(::CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_APPWINDOW, window_class.c_str(), caption.c_str(),
                                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, left, top, width, height, nullptr, nullptr,
                                  Instance(), this));
  if (g_application) g_application->SetMainForm(window_.get());
  // The design is in 96-DPI pixels: scale the outer size for the monitor's DPI.
  ApplyDpi(WindowDpi(window_.get()));
  // Only the size is scaled: at 144 DPI a width of 400 becomes 600, while left and top stay as
  // given.
  if (dpi_ != 96) {
    ::SetWindowPos(window_.get(), nullptr, left, top, Scale(width), Scale(height), SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

TForm::~TForm() {
  if (window_) ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
}

bool TForm::IsMainForm() const {
  return g_application && window_ && g_application->main_form_ == window_.get();
}

// MulDiv rounds to the nearest pixel: 11 at 120 DPI is 13.75 and gives 14.
int TForm::Scale(int pixels96) const { return ::MulDiv(pixels96, static_cast<int>(dpi_), 96); }

void TForm::ApplyDpi(UINT dpi) {
  // The order matters: Scale reads dpi_, the font height needs Scale, and the controls need the
  // new font. ApplyLayout also returns controls to their design places, so pushes from an earlier
  // DPI do not add up.
  dpi_ = dpi;
  // 8 points, the height -11 of the design at 96 DPI.
  font_.reset(::CreateFontW(-Scale(11), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS Shell Dlg 2"));
  for (TControl* control : controls_) control->ApplyLayout();
  MakeRoomForCaptions();
}

void TForm::MakeRoomForCaptions() {
  // Captions are measured in the font in use, which can be wider than the one the
  // layout was drawn for. A label that now reaches into a control on its right
  // pushes that control right, and the window grows to hold what was pushed.
  const int gap = Scale(6);
  for (TControl* label : controls_) {
    if (!label->AutoSized() || !label->Handle()) continue;
    const RECT l = ClientBounds(label->Handle());
    for (TControl* other : controls_) {
      if (other == label || !other->Handle()) continue;
      // Positions are read afresh from the windows, so a control that an earlier label pushed is
      // judged where it now stands.
      RECT o = ClientBounds(other->Handle());
      // Sharing a row means overlapping vertically; edges that merely touch do not count. Controls
      // starting at or left of the label's own left edge are never pushed.
      const bool same_row = o.top < l.bottom && l.top < o.bottom;
      if (!same_row || o.left <= l.left || o.left >= l.right + gap) continue;
      // With a gap of 6, a label ending at 110 and a field starting at 100 give a shift of 16, so
      // the field starts at 116. A second run then finds nothing to move.
      const int shift = l.right + gap - o.left;
      ::SetWindowPos(other->Handle(), nullptr, o.left + shift, o.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  int needed = 0;
  for (TControl* control : controls_) {
    if (control->Handle()) needed = std::max<int>(needed, ClientBounds(control->Handle()).right + Scale(4));
  }
  RECT client, outer;
  ::GetClientRect(window_.get(), &client);
  ::GetWindowRect(window_.get(), &outer);
  // The window only ever grows. The missing client width is added to the outer width, which keeps
  // the borders: outer 416, client 400 and needed 430 give 446.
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

void TForm::Close() {
  // Guarded is not used here because the outcome decides whether the window goes.
  try {
    DoClose();
  } catch (const std::exception& e) {
    HandleException(e);
    return;  // the close is abandoned: the window stays
  }
  // Destroying the window sends WM_DESTROY, where the main form posts the quit message that ends
  // Run.
  window_.reset();
}

LRESULT CALLBACK TForm::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
  }
  auto* self = reinterpret_cast<TForm*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return ::DefWindowProcW(hwnd, msg, wp, lp);
  return self->HandleMessage(hwnd, msg, wp, lp);
}

LRESULT TForm::HandleMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      if (TControl* control = TControl::FromHandle(reinterpret_cast<HWND>(lp))) {
        Guarded([&] { control->HandleCommand(HIWORD(wp)); });
        return 0;
      }
      break;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lp);
      if (TControl* control = TControl::FromHandle(header->hwndFrom)) {
        LRESULT result = 0;
        // If the handler throws, the result stays 0, the usual answer for a notification.
        Guarded([&] { result = control->HandleNotify(header); });
        return result;
      }
      break;
    }
    case WM_CLOSE:
      // The message is not passed on, since DefWindowProcW would destroy the window even after
      // Close had abandoned the close.
      Close();
      return 0;
    case WM_DESTROY:
      // The application ends with its main form.
      if (IsMainForm()) ::PostQuitMessage(0);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // A zero wParam means the session is not ending after all. The handler runs outside Guarded,
      // so an override has to deal with its own errors.
      if (wp) DoSessionEnd();
      return 0;
    case WM_DPICHANGED: {
      // The high word holds the new DPI, and lParam points to the window rectangle Windows
      // suggests for it, in screen coordinates.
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

// ---- TButton, TLabel -------------------------------------------------------

TButton::TButton(TForm& owner, int left, int top, int width, int height, const std::wstring& caption)
    : TControl(owner, left, top, width, height) {
  CreateHandle(L"BUTTON", caption, BS_PUSHBUTTON | WS_TABSTOP);
}

void TButton::ApplyLayout() {
  // The base call restores the design width first, so widening never builds on an earlier
  // widening. For a button 75 wide at left 100 that needs 93, left becomes 91 and the centre stays
  // put; left is not allowed below 0.
  TControl::ApplyLayout();
  if (!handle_) return;
  const RECT r = ClientBounds(handle_);
  const int needed = TextExtent(handle_, owner_.Font(), WindowText(handle_)).cx + owner_.Scale(12);
  const int width = r.right - r.left;
  if (needed > width) {
    const int left = std::max<int>(0, r.left - (needed - width) / 2);
    ::MoveWindow(handle_, left, r.top, needed, r.bottom - r.top, TRUE);
  }
}

void TButton::HandleCommand(WORD code) {
  if (code == BN_CLICKED && OnClick) OnClick();
}

TLabel::TLabel(TForm& owner, int left, int top, int width, int height, const std::wstring& caption)
    : TControl(owner, left, top, width, height) {
  // With SS_NOPREFIX an ampersand is drawn as it is, in agreement with the measured text, which
  // counts it as a character.
  CreateHandle(L"STATIC", caption, SS_LEFT | SS_NOPREFIX);
}

void TLabel::ApplyLayout() {
  TControl::ApplyLayout();
  if (!handle_) return;
  // Sized to the caption in the font in use, so that no caption is cut.
  const SIZE size = TextExtent(handle_, owner_.Font(), WindowText(handle_));
  const RECT b = DesignBounds();
  ::MoveWindow(handle_, owner_.Scale(b.left), owner_.Scale(b.top), size.cx, size.cy, TRUE);
}

// ---- TCustomEdit -----------------------------------------------------------

TCustomEdit::TCustomEdit(TForm& owner, int left, int top, int width, int height, const std::wstring& text)
    : TControl(owner, left, top, width, height) {
  CreateHandle(L"EDIT", text, ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE);
  ::SetWindowSubclass(handle_, &TCustomEdit::SubclassProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

TCustomEdit::~TCustomEdit() {
  // The subclass goes before the base destructor destroys the window; otherwise the messages of
  // that destruction would call EditMessage on an object whose derived part is gone.
  if (::IsWindow(handle_)) ::RemoveWindowSubclass(handle_, &TCustomEdit::SubclassProc, 1);
}

std::string TCustomEdit::Text() const { return Narrow(WindowText(handle_)); }

void TCustomEdit::SetText(const std::string& text) {
  // Setting the text makes the control send EN_CHANGE, which returns through the form as Change().
  // Skipping an equal text avoids that, as well as a loop when Change() sets the same text again.
  if (text == Text()) return;
  ::SetWindowTextW(handle_, Widen(text).c_str());
}

bool TCustomEdit::ReadOnly() const { return (::GetWindowLongW(handle_, GWL_STYLE) & ES_READONLY) != 0; }

void TCustomEdit::SetModified(bool modified) { ::SendMessageW(handle_, EM_SETMODIFY, modified, 0); }

void TCustomEdit::HandleCommand(WORD code) {
  if (code == EN_CHANGE) Change();
}

bool TCustomEdit::EditMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

// Lets an EditMessage override have the control act first and then add its own work. It is meant
// for use while SubclassProc is handling a message, as DefSubclassProc requires.
LRESULT TCustomEdit::DefaultEditProc(UINT msg, WPARAM wp, LPARAM lp) {
  return ::DefSubclassProc(handle_, msg, wp, lp);
}

LRESULT CALLBACK TCustomEdit::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<TCustomEdit*>(data);
  LRESULT result = 0;
  bool handled = false;
  // An error in EditMessage leaves `handled` false, so the control still gets the message.
  Guarded([&] { handled = self->EditMessage(msg, wp, lp, result); });
  return handled ? result : ::DefSubclassProc(hwnd, msg, wp, lp);
}

// ---- TOpenDialog -----------------------------------------------------------

std::wstring TOpenDialog::Execute(HWND owner) const {
  std::wstring filters = filter;
  // The dialog wants null-separated pairs ended by an empty string: "All files (*.*)|*.*" becomes
  // the two texts "All files (*.*)" and "*.*", and the two nulls appended below close the list.
  for (wchar_t& c : filters) {
    if (c == L'|') c = L'\0';
  }
  filters.push_back(L'\0');
  filters.push_back(L'\0');
  std::wstring buffer = file_name;
  // The buffer carries the suggested name in and the chosen path out, so it is enlarged to its
  // full 32768 characters, terminator included, before its address is taken.
  buffer.resize(32768, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filters.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrInitialDir = initial_dir.empty() ? nullptr : initial_dir.c_str();
  ofn.lpstrTitle = title.c_str();
  // No sizing, no must-exist tests, and the current folder follows the choice.
  ofn.Flags = OFN_HIDEREADONLY | OFN_EXPLORER;
  if (!::GetOpenFileNameW(&ofn)) return {};
  // Built from the C string so that the result stops at the first null instead of keeping the
  // whole buffer. Cancel and a failed dialog both return an empty text above.
  return buffer.c_str();
}

}  // namespace orvanth::win32
