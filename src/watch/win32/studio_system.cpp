#include "watch/win32/studio_system.h"

#include "dumps/win32/minidump.h"
#include "platform/win32/text.h"
#include "watch/win32/installer_check.h"
#include "watch/win32/studio_box.h"
#include "watch/win32/target_process.h"

namespace orvanth::win32 {

SystemStudio::SystemStudio(HWND window, UINT message, HWND launch_owner, std::function<std::string()> studio_path,
                           std::wstring dumps_folder)
    : process_(SystemProcessCalls(), window, message),
      launch_owner_(launch_owner),
      studio_path_(std::move(studio_path)),
      dumps_folder_(std::move(dumps_folder)) {}

// Answers still on their way would call into a keeper that is gone.
SystemStudio::~SystemStudio() { ForgetQuestions(); }

StudioWindow SystemStudio::FindWindow(StudioWindow known) {
  const StepMeter::Timed timed(meter_, "window search");
  return FindStudioWindow(known);
}

std::optional<std::string> SystemStudio::Ask(StudioWindow window, std::function<void(StudioWindow)> answered) {
  const StepMeter::Timed timed(meter_, "hung question");
  if (meter_) {
    answered = [meter = meter_, answered = std::move(answered)](StudioWindow seen) {
      const StepMeter::Timed timed_answer(meter, "hung answer");
      answered(seen);
    };
  }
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
  const StepMeter::Timed timed(meter_, "memory read");
  return process_.Memory().bytes;
}

std::uintptr_t SystemStudio::BlockingBox(StudioWindow window) {
  const StepMeter::Timed timed(meter_, "box question");
  return reinterpret_cast<std::uintptr_t>(
      FindBlockingBox(reinterpret_cast<HWND>(window.window), static_cast<DWORD>(window.pid)));
}

bool SystemStudio::WindowDisabled(StudioWindow window) {
  const StepMeter::Timed timed(meter_, "box question");
  // FALSE also for a window that is gone, which the window test then sees.
  return !::IsWindowEnabled(reinterpret_cast<HWND>(window.window));
}

BoxText SystemStudio::ReadBox(std::uintptr_t box) { return ReadBoxText(reinterpret_cast<HWND>(box)); }

bool SystemStudio::InstallerRunning() { return WindowsInstallerRunning(SystemInstallerCalls()); }

bool SystemStudio::StudioFileInUse() {
  return studio_path_ && FileOpenForWriting(SystemInstallerCalls(), Widen(studio_path_()));
}

DumpOutcome SystemStudio::Dump(std::string_view word) {
  // Only the process held: while its handle is open its id is the studio's, and
  // the dump opens it by that id with the rights it needs on a handle of its own.
  if (process_.Pid() == 0 || !process_.Failure().empty()) return {{}, "its process is not held"};
  DumpJob job;
  job.pid = static_cast<DWORD>(process_.Pid());
  job.folder = dumps_folder_;
  job.word = std::string(word);
  job.at = LocalStamp();
  job.program = "studio";
  // Off the window's thread, which handles its messages the while.
  const DumpWritten written = WriteDumpOffThread(SystemDumpCalls(), job, kStudioDumpMs, true);
  return {written.file, written.failure};
}

LaunchOutcome SystemStudio::Launch(const std::string& path) {
  HANDLE process = nullptr;
  const LaunchOutcome outcome = LaunchOrvanth(launch_owner_, path, &process);
  if (process) process_.Adopt(process, outcome.pid);
  return outcome;
}

}  // namespace orvanth::win32
