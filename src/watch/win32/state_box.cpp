/*
 * Copies what the watchdog knows into one StudioState, then reads the older and the current log
 * for ReadStudioHistory. A failed read is noted in the state and does not stop the gathering.
 */
#include "watch/win32/state_box.h"

#include "platform/win32/text.h"
#include "tell/activity_log.h"
#include "tell/studio_history.h"

namespace orvanth {

StudioState ReadStudioState(const StudioNow& studio, const std::string& log_path, FileSteps& files) {
  StudioState state;
  state.now = studio.now;
  state.studio_path = studio.studio_path;
  state.next_restart = studio.next_restart;
  // With pid 0 these fields keep their defaults, so a studio that was not found reports no
  // failure.
  if (studio.pid) {
    state.pid = studio.pid;
    state.started = studio.start.at;
    state.start_unknown = studio.start.failure;
    state.memory_bytes = studio.memory.bytes;
    state.memory_unknown = studio.memory.failure;
  }
  state.memory_limit_mb = studio.memory_limit_mb;
  state.crash_loop = studio.crash_loop;
  state.work = studio.work;
  state.pc_lines = studio.pc_lines;
  state.log_path = log_path;
  auto read = [&](const std::string& path) {
    FileContent content = files.Read(path);
    if (content.state == FileContent::State::kFailed) {
      // When both files fail, the older one's reason stands first, then "; " and the current
      // one's.
      if (!state.log_failure.empty()) state.log_failure += "; ";
      state.log_failure += path + ": " + win32::ErrorText(content.error);
    }
    return content;
  };
  const FileContent older = read(log_path + kOlderLogSuffix);
  const FileContent current = read(log_path);
  state.history = ReadStudioHistory(older.bytes, current.bytes, state.now);
  return state;
}

}  // namespace orvanth
