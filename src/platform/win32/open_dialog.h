// The system's file-open dialog.
#pragma once

#include <windows.h>

#include <string>

namespace orvanth::win32 {

struct TOpenDialog {
  std::wstring title;
  std::wstring filter;  // "All files (*.*)|*.*"
  std::wstring initial_dir;
  std::wstring file_name;
  // The chosen path; an empty text on Cancel, and also when the dialog could
  // not be shown, which leaves the field as it was.
  std::wstring Execute(HWND owner) const;
};

}  // namespace orvanth::win32
