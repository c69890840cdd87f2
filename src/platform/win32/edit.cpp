/*
 * Wraps the system's EDIT control, converting its text to and from UTF-8. The text is read from
 * the window each time, with no copy kept here, and a change comes back as EN_CHANGE through the
 * form to HandleCommand, which calls Change.
 */
#include "platform/win32/edit.h"

#include "platform/win32/text.h"

namespace orvanth::win32 {

TCustomEdit::TCustomEdit(TForm& owner, int left, int top, int width, int height, const std::wstring& text)
    : TControl(owner, left, top, width, height) {
  CreateHandle(L"EDIT", text, ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE);
}

std::string TCustomEdit::Text() const { return Narrow(WindowText(Handle())); }

void TCustomEdit::SetText(const std::string& text) {
  if (text == Text()) return;
  // An edit control takes any text of a one-line field; there is no failure to report.
  ::SetWindowTextW(Handle(), Widen(text).c_str());
}

bool TCustomEdit::ReadOnly() const { return (::GetWindowLongW(Handle(), GWL_STYLE) & ES_READONLY) != 0; }

void TCustomEdit::SetModified(bool modified) { ::SendMessageW(Handle(), EM_SETMODIFY, modified, 0); }

bool TCustomEdit::ControlMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (msg != WM_KILLFOCUS) return false;
  // The edit control handles the loss of focus first, so OnExit runs after that work is done.
  result = DefaultProc(msg, wp, lp);
  if (OnExit) OnExit();
  return true;
}

void TCustomEdit::HandleCommand(WORD code) {
  if (code == EN_CHANGE) Change();
}

}  // namespace orvanth::win32
