#include "platform/win32/std_controls.h"

#include <algorithm>

#include "platform/win32/form.h"
#include "platform/win32/handles.h"
#include "platform/win32/text.h"

namespace orvanth::win32 {
namespace {

// The size of a window's text in `font`; zero when the system cannot measure it,
// which leaves the control at its design size.
SIZE TextExtent(HWND window, HFONT font) {
  const std::wstring text = WindowText(window);
  SIZE size{};
  WindowDC dc(window);
  if (!dc) return size;
  SelectedObject selected(dc.get(), font);
  ::GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

}  // namespace

TButton::TButton(TForm& owner, int left, int top, int width, int height, const std::wstring& caption)
    : TControl(owner, left, top, width, height) {
  CreateHandle(L"BUTTON", caption, BS_PUSHBUTTON | WS_TABSTOP);
}

void TButton::ApplyLayout() {
  TControl::ApplyLayout();
  if (!Handle()) return;
  const RECT r = Bounds();
  const int needed = TextExtent(Handle(), owner_.Font()).cx + owner_.Scale(12);
  const int width = r.right - r.left;
  if (needed > width) {
    const int left = std::max<int>(0, r.left - (needed - width) / 2);
    ::MoveWindow(Handle(), left, r.top, needed, r.bottom - r.top, TRUE);
  }
}

void TButton::HandleCommand(WORD code) {
  if (code == BN_CLICKED && OnClick) OnClick();
}

TLabel::TLabel(TForm& owner, int left, int top, int width, int height, const std::wstring& caption)
    : TControl(owner, left, top, width, height) {
  CreateHandle(L"STATIC", caption, SS_LEFT | SS_NOPREFIX);
}

void TLabel::ApplyLayout() {
  TControl::ApplyLayout();
  if (!Handle()) return;
  // Sized to the caption in the font in use, so that no caption is cut.
  const SIZE size = TextExtent(Handle(), owner_.Font());
  if (size.cx == 0) return;
  const RECT b = DesignBounds();
  ::MoveWindow(Handle(), owner_.Scale(b.left), owner_.Scale(b.top), size.cx, size.cy, TRUE);
}

}  // namespace orvanth::win32
