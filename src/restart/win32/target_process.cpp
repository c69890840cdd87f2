#include "restart/win32/target_process.h"

#include <shellapi.h>

#include "platform/path.h"
#include "platform/win32/file_system.h"
#include "platform/win32/handles.h"
#include "platform/win32/text.h"
#include "restart/target.h"

namespace orvanth {
namespace {

const std::wstring& TargetClassW() {
  static const std::wstring name = win32::Widen(kTargetWindowClass);
  return name;
}

}  // namespace

bool TargetWindowExists() { return ::FindWindowW(TargetClassW().c_str(), nullptr) != nullptr; }

unsigned long TargetProcessId() {
  const HWND window = ::FindWindowW(TargetClassW().c_str(), nullptr);
  DWORD pid = 0;
  // 0 for a window that went in the meantime, as for none.
  if (window) ::GetWindowThreadProcessId(window, &pid);
  return pid;
}

TargetEnd CloseOrvanthProcess() {
  const HWND window = ::FindWindowW(TargetClassW().c_str(), nullptr);
  if (!window) return {};
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  // The window may have gone between the search and the query: then there is no
  // owner to end, and nothing else may be ended in its place.
  if (pid == 0) return {};
  // Terminate-only and not inheritable: nothing the program starts may get this handle.
  win32::UniqueHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, pid));
  if (!process) return {pid, win32::ErrorText(::GetLastError())};
  if (!::TerminateProcess(process.get(), 0)) return {pid, win32::ErrorText(::GetLastError())};
  return {pid, {}};
}

LaunchOutcome LaunchOrvanth(HWND owner, const std::string& path_utf8) {
  const std::wstring path = win32::Widen(path_utf8);
  if (!win32::IsExistingFile(path)) return {LaunchResult::kNoFile, {}};
  const std::wstring folder = win32::Widen(FolderPart(path_utf8));
  // The shell's result is a number above 32 on success; on failure it also sets
  // the thread's last error, whose text says why.
  const auto result =
      reinterpret_cast<INT_PTR>(::ShellExecuteW(owner, L"open", path.c_str(), L"", folder.c_str(), SW_SHOWNORMAL));
  if (result > 32) return {LaunchResult::kLaunched, {}};
  const DWORD error = ::GetLastError();
  return {LaunchResult::kRefused, error ? win32::ErrorText(error) : "the shell answered " + std::to_string(result)};
}

}  // namespace orvanth
