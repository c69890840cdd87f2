#include "platform/win32/filename_edit.h"

#include <commctrl.h>

#include "platform/filename_rules.h"
#include "platform/win32/errors.h"
#include "platform/win32/text.h"
#include "restart/target_path.h"
#include "restart/target_win32.h"

namespace orvanth::win32 {
namespace {

bool FileExists(const std::string& path) { return IsExistingFile(Widen(path)); }

bool FolderExists(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The browse button lives inside the edit control, so its clicks reach the edit
// control; this forwards them to the field.
LRESULT CALLBACK ButtonHostProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
  if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED && reinterpret_cast<HWND>(lp) != nullptr) {
    auto* field = reinterpret_cast<TFilenameEdit*>(data);
    Guarded([field] { field->Browse(); });
    return 0;
  }
  return ::DefSubclassProc(hwnd, msg, wp, lp);
}

}  // namespace

TFilenameEdit::TFilenameEdit(TForm& owner, int left, int top, int width, int height, const std::wstring& text)
    : TCustomEdit(owner, left, top, width, height, text) {
  button_ = ::CreateWindowExW(0, L"BUTTON", L"...", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 0, 0, handle_,
                              nullptr, ::GetModuleHandleW(nullptr), nullptr);
  ::SetWindowSubclass(handle_, ButtonHostProc, 2, reinterpret_cast<DWORD_PTR>(this));
  ApplyLayout();
}

TFilenameEdit::~TFilenameEdit() {
  if (::IsWindow(handle_)) ::RemoveWindowSubclass(handle_, ButtonHostProc, 2);
}

void TFilenameEdit::ApplyLayout() {
  TCustomEdit::ApplyLayout();
  if (!button_) return;
  RECT client;
  ::GetClientRect(handle_, &client);
  const int side = client.bottom - client.top;
  ::MoveWindow(button_, client.right - side, 0, side, side, TRUE);
  ::SendMessageW(button_, WM_SETFONT, reinterpret_cast<WPARAM>(owner_.Font()), TRUE);
  ::SendMessageW(handle_, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, side + 2));
}

std::string TFilenameEdit::FileName() const { return FileNameFromText(Text(), FileExists); }

void TFilenameEdit::SetFileName(const std::string& file_name) { SetText(TextForFileName(file_name, FileExists)); }

void TFilenameEdit::Browse() {
  const std::wstring current = Widen(FileName());
  const std::wstring folder = Widen(FolderPart(Narrow(current)));
  TOpenDialog dialog;
  dialog.title = L"Browse";
  dialog.filter = L"All files (*.*)|*.*";
  if (!folder.empty() && FolderExists(folder)) dialog.initial_dir = folder;
  dialog.file_name = current.substr(folder.size());
  const std::wstring chosen = dialog.Execute(owner_.Handle());
  if (!chosen.empty()) SetText(QuotedIfSpaced(Narrow(chosen)));
  ::SetFocus(handle_);
}

bool TFilenameEdit::EditMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  // Alt+Down arrives as a system key whose context bit says that Alt is down.
  if (msg == WM_SYSKEYDOWN && wp == VK_DOWN && (lp & (1 << 29))) {
    Browse();
    result = 0;
    return true;
  }
  return TCustomEdit::EditMessage(msg, wp, lp, result);
}

}  // namespace orvanth::win32
