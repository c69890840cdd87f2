#include "watch/win32/target_process.h"

#include <shellapi.h>

#include "platform/path.h"
#include "platform/win32/file_system.h"
#include "platform/win32/text.h"

namespace orvanth {

TargetEnd CloseOrvanthProcess(StudioProcess& studio) {
  // No window, or one that went before its process could be held: then there is
  // no owner to end, and nothing else may be ended in its place.
  if (studio.Pid() == 0) return {};
  return {studio.Pid(), studio.End()};
}

LaunchOutcome LaunchOrvanth(HWND owner, const std::string& path_utf8, HANDLE* process) {
  if (process) *process = nullptr;
  const std::wstring path = win32::Widen(path_utf8);
  if (!win32::IsExistingFile(path)) return {LaunchResult::kNoFile, {}};
  const std::wstring folder = win32::Widen(FolderPart(path_utf8));
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // Nothing may wait for a click inside the tick: a box or prompt runs a modal
  // loop there, and nobody may be at the PC. So no error box (the reason goes to
  // the log instead), and no zone check: the user chose this file to be run
  // unattended, so its "downloaded from the internet" mark must not stop it.
  // SEE_MASK_NOASYNC is left out: this thread keeps its message loop for the
  // program's life, so a launch through DDE can finish there, as the shell's
  // documentation allows, instead of holding the tick.
  // SEE_MASK_NOCLOSEPROCESS: the studio's process is followed from its launch,
  // so that an end before its window shows is seen at once.
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOZONECHECKS | (process ? SEE_MASK_NOCLOSEPROCESS : 0);
  info.hwnd = owner;
  info.lpVerb = L"open";
  info.lpFile = path.c_str();
  info.lpParameters = L"";
  // Empty for a name without a folder: the studio then starts in the current folder.
  info.lpDirectory = folder.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (::ShellExecuteExW(&info)) {
    LaunchOutcome launched{LaunchResult::kLaunched, {}};
    if (process && info.hProcess) {
      *process = info.hProcess;
      launched.pid = ::GetProcessId(info.hProcess);
    }
    return launched;
  }
  const DWORD error = ::GetLastError();
  return {LaunchResult::kRefused, ShellRefusalReason(error, reinterpret_cast<INT_PTR>(info.hInstApp))};
}

std::string ShellRefusalReason(DWORD last_error, INT_PTR shell_answer) {
  if (last_error != 0) return win32::ErrorText(last_error);
  // The shell's own codes, each as the system error that says the same.
  DWORD error = 0;
  switch (shell_answer) {
    case SE_ERR_FNF:
    case SE_ERR_PNF:
    case SE_ERR_ACCESSDENIED:
    case SE_ERR_OOM:
    case ERROR_BAD_FORMAT:
      error = static_cast<DWORD>(shell_answer);  // the same numbers as the system's
      break;
    case SE_ERR_SHARE:
      error = ERROR_SHARING_VIOLATION;
      break;
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC:
      error = ERROR_NO_ASSOCIATION;
      break;
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY:
      error = ERROR_DDE_FAIL;
      break;
    case SE_ERR_DLLNOTFOUND:
      error = ERROR_DLL_NOT_FOUND;
      break;
    default:
      break;
  }
  return error ? win32::ErrorText(error) : "no reason given";
}

}  // namespace orvanth
