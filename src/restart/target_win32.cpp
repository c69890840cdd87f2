#include "restart/target_win32.h"

#include <shellapi.h>

#include "platform/win32/handles.h"
#include "platform/win32/text.h"
#include "restart/target_path.h"

namespace orvanth {
namespace {
const std::wstring& TargetClassW() {
  static const std::wstring name = win32::Widen(kTargetWindowClass);
  return name;
}
}  // namespace

bool TargetWindowExists() { return ::FindWindowW(TargetClassW().c_str(), nullptr) != nullptr; }

void CloseOrvanthProcess() {
  const HWND window = ::FindWindowW(TargetClassW().c_str(), nullptr);
  if (!window) return;
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  // The window may have gone between the search and the query: then there is no
  // owner to end, and nothing else may be ended in its place.
  if (pid == 0) return;
  // Terminate-only and not inheritable: nothing the program starts may get this handle.
  win32::UniqueHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, pid));
  if (!process) return;
  ::TerminateProcess(process.get(), 0);
}

bool IsExistingFile(const std::wstring& path) {
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void LaunchOrvanth(HWND owner, const std::string& path_utf8) {
  const std::wstring path = win32::Widen(path_utf8);
  if (!IsExistingFile(path)) return;
  const std::wstring folder = win32::Widen(FolderPart(path_utf8));
  ::ShellExecuteW(owner, L"open", path.c_str(), L"", folder.c_str(), SW_SHOWNORMAL);
}

}  // namespace orvanth
