#include "watch/installer_wait.h"

#include "tell/studio_exit.h"

namespace orvanth {

void InstallerWait::Reset() {
  since_.reset();
  gave_up_ = false;
  after_installer_ = false;
}

void InstallerWait::StudioEnded(std::uint32_t code) {
  Reset();
  crashed_ = TellExit(0, code, false).kind == ExitKind::kCrashed;
  end_unasked_ = true;
}

bool InstallerWait::Holds(std::uint64_t steady_ms) {
  if (asked_ && steady_ms - *asked_ >= kInstallerWaitGapMs) {
    Reset();
    // A crash read before the studio was there again is not this end's.
    if (!end_unasked_) crashed_ = false;
  }
  asked_ = steady_ms;
  end_unasked_ = false;
  if (gave_up_ || crashed_) return false;
  // Windows Installer first: the file's question opens the file.
  const bool installer = questions_.InstallerRunning() || questions_.StudioFileInUse();
  if (!installer) {
    // The installer has ended: the launch goes now.
    if (since_) after_installer_ = true;
    since_.reset();
    return false;
  }
  if (!since_) {
    since_ = steady_ms;
    log_.Tell(LogEvent::kInstallerWait, "An installer is running: the studio is launched when it ends");
    return true;
  }
  if (steady_ms - *since_ < kInstallerWaitCapMs) return true;
  log_.Write("An installer has run for " + std::to_string(kInstallerWaitCapMs / 60000) +
             " min: the studio is launched all the same");
  since_.reset();
  gave_up_ = true;
  return false;
}

std::string InstallerWait::TakeLaunchWords() {
  const bool after = after_installer_;
  after_installer_ = false;
  return after ? kAfterInstaller : "";
}

}  // namespace orvanth
