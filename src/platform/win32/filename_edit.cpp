/*
 * An edit field for a path, with a browse button as its child window. FileName and SetFileName
 * translate between the plain path and the text shown, handing FileExists to the filename rules so
 * that they can ask the disk. Alt+Down and a click on the button both arrive in ControlMessage,
 * which calls Browse; that starts the dialog from the current path and writes the choice back as
 * text.
 */
#include "platform/win32/filename_edit.h"

#include "platform/filename_rules.h"
#include "platform/path.h"
#include "platform/win32/file_system.h"
#include "platform/win32/form.h"
#include "platform/win32/open_dialog.h"
#include "platform/win32/text.h"

namespace orvanth::win32 {
namespace {

bool FileExists(const std::string& path) { return IsExistingFile(Widen(path)); }

}  // namespace

TFilenameEdit::TFilenameEdit(TForm& owner, int left, int top, int width, int height, const std::wstring& text)
    : TCustomEdit(owner, left, top, width, height, text) {
  // The button lives inside the edit control, so its clicks reach the edit
  // control's messages, which the field sees first.
  button_.reset(CreateWindowOrThrow(0, L"BUTTON", L"...", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 0, 0,
                                    Handle(), nullptr, nullptr));
  // The layout run while the base class was being constructed reached only the base's ApplyLayout,
  // before there was a button; this one places it.
  ApplyLayout();
}

void TFilenameEdit::ApplyLayout() {
  TCustomEdit::ApplyLayout();
  if (!button_) return;
  RECT client;
  ::GetClientRect(Handle(), &client);
  // The button is a square as high as the client area: in one of 117 by 17 pixels it starts at
  // 100, and the right margin of 19 keeps the text clear of it.
  const int side = client.bottom - client.top;
  ::MoveWindow(button_.get(), client.right - side, 0, side, side, TRUE);
  ::SendMessageW(button_.get(), WM_SETFONT, reinterpret_cast<WPARAM>(owner_.Font()), TRUE);
  ::SendMessageW(Handle(), EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, side + 2));
}

std::string TFilenameEdit::FileName() const { return FileNameFromText(Text(), FileExists); }

void TFilenameEdit::SetFileName(const std::string& file_name) { SetText(TextForFileName(file_name, FileExists)); }

void TFilenameEdit::Browse() {
  const std::string current = FileName();
  const std::wstring folder = Widen(FolderPart(current));
  TOpenDialog dialog;
  dialog.title = L"Browse";
  dialog.filter = L"All files (*.*)|*.*";
  if (IsExistingFolder(folder)) dialog.initial_dir = folder;
  dialog.file_name = Widen(FileNamePart(current));
  const std::wstring chosen = dialog.Execute(owner_.Handle());
  // An empty result leaves the text as it was; the field gets the focus back either way.
  if (!chosen.empty()) SetText(QuotedIfSpaced(Narrow(chosen)));
  ::SetFocus(Handle());
}

bool TFilenameEdit::ControlMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  // Alt+Down arrives as a system key whose context bit says that Alt is down.
  if (msg == WM_SYSKEYDOWN && wp == VK_DOWN && (lp & (1 << 29))) {
    Browse();
    result = 0;
    return true;
  }
  // Without a button its handle is null and would equal an lp of 0; the last test rules that match
  // out.
  if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED && reinterpret_cast<HWND>(lp) == button_.get() && button_) {
    Browse();
    result = 0;
    return true;
  }
  return TCustomEdit::ControlMessage(msg, wp, lp, result);
}

}  // namespace orvanth::win32
