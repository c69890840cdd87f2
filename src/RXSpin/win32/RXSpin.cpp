#include "RXSpin/win32/RXSpin.h"

#include <commctrl.h>

#include "platform/win32/errors.h"
#include "platform/win32/form.h"
#include "platform/win32/handles.h"

namespace orvanth {

using win32::Guarded;

// ---- TRxSpinButton ---------------------------------------------------------

namespace {
constexpr wchar_t kSpinButtonClass[] = L"TRxSpinButton";
constexpr UINT_PTR kRepeatTimer = 1;
}  // namespace

TRxSpinButton::TRxSpinButton(HWND parent) {
  WNDCLASSEXW wc{};
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kSpinButtonClass;
  window_.Create(*this, wc, 0, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent);
}

TRxSpinButton::Part TRxSpinButton::PartAt(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0 || x < 0 || y < 0 || x >= width || y >= height) return kNone;
  // Above the line from (0, height) to (width, 0): x / width + y / height < 1.
  return static_cast<long long>(x) * height + static_cast<long long>(y) * width < static_cast<long long>(width) * height
             ? kTop
             : kBottom;
}

void TRxSpinButton::Click(Part part) {
  if (part == kTop && OnTopClick) Guarded(OnTopClick);
  if (part == kBottom && OnBottomClick) Guarded(OnBottomClick);
}

LRESULT TRxSpinButton::HandleMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  RECT client;
  ::GetClientRect(hwnd, &client);
  switch (msg) {
    case WM_LBUTTONDOWN: {
      pointer_ = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      const Part part = PartAt(pointer_.x, pointer_.y, client.right, client.bottom);
      if (part == kNone) return 0;
      if (OnPress) Guarded(OnPress);
      pressed_ = part;
      ::SetCapture(hwnd);
      ::InvalidateRect(hwnd, nullptr, FALSE);
      Click(part);
      // A refused repeat timer costs only the repeats: the click has happened.
      ::SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
      return 0;
    }
    case WM_MOUSEMOVE:
      pointer_ = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      return 0;
    case WM_TIMER:
      if (wp == kRepeatTimer && pressed_ != kNone) {
        ::SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
        // Repeats only while the pointer stays on the part that was pressed.
        if (PartAt(pointer_.x, pointer_.y, client.right, client.bottom) == pressed_) Click(pressed_);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      if (pressed_ != kNone) {
        pressed_ = kNone;
        ::KillTimer(hwnd, kRepeatTimer);
        if (msg != WM_CAPTURECHANGED && ::GetCapture() == hwnd) ::ReleaseCapture();
        ::InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_ENABLE:
      ::InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
  }
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

void TRxSpinButton::Paint() {
  const HWND handle = Handle();
  win32::PaintDC paint(handle);
  const HDC dc = paint.get();
  RECT r;
  ::GetClientRect(handle, &r);
  const int w = r.right, h = r.bottom;
  // Drawing has no failure worth handling: at worst a face is drawn plainer.
  ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_BTNFACE));
  // The pressed half a shade darker.
  if (pressed_ != kNone) {
    const POINT tri[3] = {pressed_ == kTop ? POINT{0, 0} : POINT{w, h}, {0, h}, {w, 0}};
    win32::SelectedObject brush(dc, ::GetSysColorBrush(COLOR_BTNSHADOW));
    win32::SelectedObject pen(dc, ::GetStockObject(NULL_PEN));
    ::Polygon(dc, tri, 3);
  }
  ::DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
  {
    win32::UniquePen line(::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW)));
    win32::SelectedObject pen(dc, line ? static_cast<HGDIOBJ>(line.get()) : ::GetStockObject(BLACK_PEN));
    ::MoveToEx(dc, 0, h - 1, nullptr);
    ::LineTo(dc, w - 1, 0);
  }
  // An arrow in each half: up in the upper left, down in the lower right.
  const bool enabled = ::IsWindowEnabled(handle);
  win32::SelectedObject arrow(dc, ::GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  win32::SelectedObject no_pen(dc, ::GetStockObject(NULL_PEN));
  const int s = (w < h ? w : h) / 6 + 1;
  const POINT up[3] = {{w / 3 - s, h / 3 + s / 2}, {w / 3 + s + 1, h / 3 + s / 2}, {w / 3, h / 3 - s}};
  const POINT down[3] = {{2 * w / 3 - s, 2 * h / 3 - s / 2}, {2 * w / 3 + s + 1, 2 * h / 3 - s / 2},
                         {2 * w / 3, 2 * h / 3 + s}};
  ::Polygon(dc, up, 3);
  ::Polygon(dc, down, 3);
}

// ---- TRxSpinEdit -----------------------------------------------------------

class TRxSpinEdit::Host : public SpinEditHost {
 public:
  explicit Host(TRxSpinEdit& edit) : edit_(edit) {}
  std::string Text() override { return edit_.TCustomEdit::Text(); }
  void SetText(const std::string& text) override { edit_.TCustomEdit::SetText(text); }
  bool ReadOnly() override { return edit_.TCustomEdit::ReadOnly(); }
  void SetModified(bool modified) override { edit_.TCustomEdit::SetModified(modified); }
  // A beep the system cannot sound is no loss: the refused key is dropped anyway.
  void Beep() override { ::MessageBeep(0); }
  void SendDialogKey(int key) override {
    ::SendMessageW(::GetParent(edit_.Handle()), win32::CM_DIALOGKEY, static_cast<WPARAM>(key), 0);
  }

 private:
  TRxSpinEdit& edit_;
};

TRxSpinEdit::TRxSpinEdit(win32::TForm& owner, int left, int top, int width, int height)
    : TCustomEdit(owner, left, top, width, height, L"0"), host_(std::make_unique<Host>(*this)), logic_(*host_) {
  MakeButtons();
}

TRxSpinEdit::~TRxSpinEdit() { logic_.BeginDestroy(); }

HWND TRxSpinEdit::ButtonHandle() const { return diagonal_ ? diagonal_->Handle() : up_down_.get(); }

void TRxSpinEdit::SetButtonKind(TSpinButtonKind kind) {
  if (kind == button_kind_) return;
  button_kind_ = kind;
  MakeButtons();
}

void TRxSpinEdit::PressFromButton() {
  // A click on the buttons gives the editor the focus when it can take it.
  const LONG style = ::GetWindowLongW(Handle(), GWL_STYLE);
  if ((style & WS_TABSTOP) && ::IsWindowEnabled(Handle()) && ::IsWindowVisible(Handle()) && ::GetFocus() != Handle()) {
    ::SetFocus(Handle());
  }
}

void TRxSpinEdit::MakeButtons() {
  diagonal_.reset();
  up_down_.reset();
  if (button_kind_ == bkDiagonal) {
    diagonal_ = std::make_unique<TRxSpinButton>(Handle());
    diagonal_->OnPress = [this] { PressFromButton(); };
    diagonal_->OnTopClick = [this] { logic_.StepUp(); };
    diagonal_->OnBottomClick = [this] { logic_.StepDown(); };
  } else {
    up_down_.reset(win32::CreateWindowOrThrow(0, UPDOWN_CLASSW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, Handle(),
                                              nullptr, nullptr));
    ::SendMessageW(up_down_.get(), UDM_SETRANGE32, 0, 100);
    ::SendMessageW(up_down_.get(), UDM_SETPOS32, 0, 50);
  }
  ApplyLayout();
}

void TRxSpinEdit::ApplyLayout() {
  TCustomEdit::ApplyLayout();
  const HWND buttons = ButtonHandle();
  if (!buttons) return;
  RECT client;
  ::GetClientRect(Handle(), &client);
  const int height = client.bottom - client.top;
  const int width = diagonal_ ? height : owner_.Scale(15);
  ::MoveWindow(buttons, client.right - width, 0, width, height, TRUE);
  ::SendMessageW(Handle(), EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, width + 1));
}

void TRxSpinEdit::Change() { logic_.TextChanged(); }

bool TRxSpinEdit::ControlMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_GETDLGCODE: {
      result = DefaultProc(msg, wp, lp) | DLGC_WANTARROWS;
      // Enter and Escape reach the field as characters, which it sends on to the form.
      const MSG* m = reinterpret_cast<const MSG*>(lp);
      if (m && (m->message == WM_KEYDOWN || m->message == WM_CHAR) && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
        result |= DLGC_WANTMESSAGE;
      return true;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // With Alt held the system sends the arrows as system keys; they step alike.
      if ((wp == VK_UP || wp == VK_DOWN) && logic_.ArrowKeys()) {
        logic_.KeyDown(static_cast<int>(wp));
        result = 0;
        return true;
      }
      return false;
    case WM_CHAR: {
      // The filter works on 8-bit characters; anything wider is no time character.
      const char c = wp < 128 ? static_cast<char>(wp) : '\x7f';
      const char passed = logic_.KeyPress(c);
      result = 0;
      if (passed == 0 || wp >= 128) return true;
      result = DefaultProc(msg, static_cast<WPARAM>(static_cast<unsigned char>(passed)), lp);
      return true;
    }
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
      if (!logic_.CanEditText()) {
        result = 0;
        return true;
      }
      return false;
    case WM_SETFOCUS: {
      result = DefaultProc(msg, wp, lp);
      // The whole text is selected on entry, unless the entry is a left mouse
      // press on the text, which places the caret where it was pressed.
      POINT cursor;
      ::GetCursorPos(&cursor);
      const bool pressed_on_text = (::GetKeyState(VK_LBUTTON) & 0x8000) && ::WindowFromPoint(cursor) == Handle();
      if (!pressed_on_text) ::SendMessageW(Handle(), EM_SETSEL, 0, -1);
      return true;
    }
    case WM_KILLFOCUS:
      result = DefaultProc(msg, wp, lp);
      logic_.FocusExit();
      if (OnExit) OnExit();
      return true;
    case WM_ENABLE:
      if (HWND buttons = ButtonHandle()) ::EnableWindow(buttons, static_cast<BOOL>(wp));
      return false;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lp);
      if (up_down_ && header->hwndFrom == up_down_.get() && header->code == UDN_DELTAPOS) {
        const auto* change = reinterpret_cast<const NMUPDOWN*>(lp);
        PressFromButton();
        if (change->iDelta > 0) logic_.StepUp();         // up: btNext
        else if (change->iDelta < 0) logic_.StepDown();  // down: btPrev
        result = 1;  // the control's own position stays put
        return true;
      }
      return false;
    }
  }
  return false;
}

}  // namespace orvanth
