#include "watch/win32/studio_system.h"

#include "platform/win32/text.h"
#include "watch/win32/installer_check.h"
#include "watch/win32/studio_box.h"
#include "watch/win32/target_process.h"

namespace orvanth::win32 {

SystemStudio::SystemStudio(HWND window, UINT message, HWND launch_owner, std::function<std::string()> studio_path)
    : process_(SystemProcessCalls(), window, message),
      launch_owner_(launch_owner),
      studio_path_(std::move(studio_path)) {}

// Answers still on their way would call into a keeper that is gone.
SystemStudio::~SystemStudio() { ForgetQuestions(); }

std::optional<std::string> SystemStudio::Ask(StudioWindow window, std::function<void(StudioWindow)> answered) {
  if (const unsigned long refused = AskWindow(window, std::move(answered))) return ErrorText(refused);
  return std::nullopt;
}

std::optional<std::string> SystemStudio::Follow(StudioWindow seen) {
  if (process_.Follow(seen) != FollowResult::kRefused) return std::nullopt;
  return process_.Failure();
}

ExitReading SystemStudio::ExitCode() {
  // GetExitCodeProcess through the one handle; a process not held, or whose
  // code the system will not tell, is no end to tell.
  const ProcessExit exit = process_.ExitCode();
  if (!exit.failure.empty()) return {};
  if (!exit.ended) return {ExitState::kRunning, 0};
  return {ExitState::kEnded, static_cast<std::uint32_t>(exit.code)};
}

std::optional<std::uint64_t> SystemStudio::PrivateBytes(unsigned long pid) {
  // Only the process held: another one's id may be anyone's by now. A studio
  // run as administrator tells its memory too; should its end then be refused,
  // the keeper tells that once and tries no more.
  if (pid == 0 || pid != process_.Pid()) return std::nullopt;
  return process_.Memory().bytes;
}

std::uintptr_t SystemStudio::BlockingBox(StudioWindow window) {
  return reinterpret_cast<std::uintptr_t>(
      FindBlockingBox(reinterpret_cast<HWND>(window.window), static_cast<DWORD>(window.pid)));
}

BoxText SystemStudio::ReadBox(std::uintptr_t box) { return ReadBoxText(reinterpret_cast<HWND>(box)); }

bool SystemStudio::InstallerRunning() { return WindowsInstallerRunning(SystemInstallerCalls()); }

bool SystemStudio::StudioFileInUse() {
  return studio_path_ && FileOpenForWriting(SystemInstallerCalls(), Widen(studio_path_()));
}


LaunchOutcome SystemStudio::Launch(const std::string& path) {
  HANDLE process = nullptr;
  const LaunchOutcome outcome = LaunchOrvanth(launch_owner_, path, &process);
  if (process) process_.Adopt(process, outcome.pid);
  return outcome;
}

}  // namespace orvanth::win32
