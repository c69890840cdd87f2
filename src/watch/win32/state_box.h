// What the state box ("Состояние…" in the system menu) tells, gathered when it
// opens: what the watchdog knows of the studio now, and the last day and week
// read back from both files of the activity log. Its text is StateText's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file_steps.h"
#include "platform/moment.h"
#include "platform/win32/file_system.h"
#include "tell/state_text.h"
#include "watch/win32/studio_watch.h"

namespace orvanth {

// What the watchdog knows of the studio when the box opens.
struct StudioNow {
  Moment now = 0;
  std::string studio_path;  // as the window's field holds it
  Moment next_restart = 0;
  // The process of the studio's window, and when it started (through the handle
  // the watchdog holds on it); 0 when no window was found, the start then unused.
  unsigned long pid = 0;
  ProcessStart start;
  ProcessMemory memory;  // its commit charge, through the same handle
  unsigned memory_limit_mb = 0;  // MaxMemoryMB: 0 for no limit
  std::optional<LoopState> crash_loop;  // while the studio ends soon after each launch
  WorkReason work = WorkReason::kWorks;  // whether it works, as the latest tick decided
  std::vector<std::string> pc_lines;  // the station's, the risks first
};

// The box's state: `studio`, and the history of both files of the log at
// `log_path` (UTF-8), `<log>.1` and `<log>`, read whole each time (the system's
// reads offer every sharing, so the writer keeps its handle). A file that is not
// there holds no lines; one that cannot be read is named with the system's
// reason, and the counts miss its lines.
StudioState ReadStudioState(const StudioNow& studio, const std::string& log_path,
                            FileSteps& files = win32::SystemFiles());

}  // namespace orvanth
