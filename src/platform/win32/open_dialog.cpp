#include "platform/win32/open_dialog.h"

#include <commdlg.h>

namespace orvanth::win32 {

std::wstring TOpenDialog::Execute(HWND owner) const {
  std::wstring filters = filter;
  for (wchar_t& c : filters) {
    if (c == L'|') c = L'\0';
  }
  filters.push_back(L'\0');
  filters.push_back(L'\0');
  std::wstring buffer = file_name;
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
  return buffer.c_str();
}

}  // namespace orvanth::win32
