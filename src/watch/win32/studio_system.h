// The keeper's system: the studio's window and process as Windows gives them.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/step_meter.h"
#include "watch/studio_keeper.h"
#include "watch/win32/studio_watch.h"

namespace orvanth::win32 {

class SystemStudio : public StudioSystem {
 public:
  // The process's end is posted to `window` as `message` (wParam: its id);
  // launches are owned by `launch_owner`, the program's hidden window;
  // `studio_path` is the studio's file as the window holds it now. Dumps go to
  // `dumps_folder`.
  SystemStudio(HWND window, UINT message, HWND launch_owner, std::function<std::string()> studio_path = {},
               std::wstring dumps_folder = {});
  ~SystemStudio() override;

  std::optional<std::string> Ask(StudioWindow window, std::function<void(StudioWindow)> answered) override;
  std::uint64_t SteadyMs() override { return SteadyMilliseconds(); }
  StudioWindow FindWindow(StudioWindow known) override;
  std::optional<std::string> Follow(StudioWindow seen) override;
  unsigned long Watched() override { return process_.Watched(); }
  unsigned long Followed() override { return process_.Pid(); }
  void Release() override { process_.Close(); }
  std::string End() override { return process_.End(); }
  ExitReading ExitCode() override;
  std::optional<std::uint64_t> PrivateBytes(unsigned long pid) override;
  std::uintptr_t BlockingBox(StudioWindow window) override;
  BoxText ReadBox(std::uintptr_t box) override;
  bool WindowDisabled(StudioWindow window) override;
  LaunchOutcome Launch(const std::string& path) override;
  bool ShuttingDown() override { return ::GetSystemMetrics(SM_SHUTTINGDOWN) != 0; }
  bool InstallerRunning() override;
  bool StudioFileInUse() override;
  DumpOutcome Dump(std::string_view word) override;

  // The process followed, for what else is asked of it (its start, for the state box).
  const StudioProcess& Process() const { return process_; }

  // Times the questions of the tick to the studio's window and process, for the
  // benchmark; null (as made): nothing is timed.
  void SetStepMeter(StepMeter* meter) { meter_ = meter; }

 private:
  StudioProcess process_;
  HWND launch_owner_;
  std::function<std::string()> studio_path_;
  std::wstring dumps_folder_;
  StepMeter* meter_ = nullptr;
};

}  // namespace orvanth::win32
