// The metrics file on Windows: RestartOrvanth.prom in [Metrics] Folder, always
// a whole file, since windows_exporter's textfile collector may read it at any
// moment. Each text goes first to RestartOrvanth.prom.tmp beside it (a name the
// collector skips), which is then moved over the file. A reader that holds the
// file open makes the move fail for a moment: it is tried again for a second.
// The writes happen on a worker thread of its own, so that the window's thread
// only hands a text over; the newest text wins over one not yet written.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tell/cause.h"

namespace orvanth::win32 {

// The system's calls that a write is made of, one per step, so that a test can
// fail any step with any of the errors Windows documents for it (Wine never
// fails halfway as Windows can). Paths are UTF-16, errors the system's codes.
class MetricsFileCalls {
 public:
  virtual ~MetricsFileCalls() = default;
  // Creates `path`, or empties the file there, for writing, shared with no one:
  // its handle, or null with the reason in `error`.
  virtual HANDLE Create(const std::wstring& path, DWORD& error) = 0;
  // Writes every byte; 0 or the reason.
  virtual DWORD Write(HANDLE file, std::string_view bytes) = 0;
  // Closes the handle; 0 or the reason (a share can report a write's failure only here).
  virtual DWORD Close(HANDLE file) = 0;
  // Puts `from` in the place of `to`, which may stand there (MoveFileExW, MOVEFILE_REPLACE_EXISTING).
  virtual DWORD Move(const std::wstring& from, const std::wstring& to) = 0;
  virtual DWORD Delete(const std::wstring& path) = 0;
  // Waits before a refused step is tried again.
  virtual void Pause(DWORD ms) = 0;
};

// The calls on the system's functions; one for the whole process.
MetricsFileCalls& SystemMetricsFileCalls();

class MetricsFile {
 public:
  // A step refused as a reader's open file refuses it (a sharing violation,
  // access denied, a lock) is tried again every kRetryPauseMs, kRetryTries
  // times: for a second.
  static constexpr DWORD kRetryPauseMs = 50;
  static constexpr int kRetryTries = 20;

  // `folder`: [Metrics] Folder, UTF-8; `calls` null: the system's. `calls`
  // outlives the object.
  explicit MetricsFile(std::string folder, MetricsFileCalls* calls = nullptr);
  // Ends the worker. With the caller's calls, waits for a write under way
  // (within a second of tries), which uses them; with the system's, does not.
  ~MetricsFile();
  MetricsFile(const MetricsFile&) = delete;
  MetricsFile& operator=(const MetricsFile&) = delete;

  // Hands the text over to the worker; returns at once. The newest text wins.
  void Write(std::string text);
  // What the writer has for the log since the last call, in order: a file that
  // cannot be written is told once per trouble (kMetricsNotWritten), and the
  // trouble's end once (kMetricsWritten).
  std::vector<std::pair<LogEvent, std::string>> TakeNews();
  // Waits until every text handed over is written or refused, at most `ms`;
  // true when it is.
  bool Flush(std::uint32_t ms);
  // The close: `last_text` written and waited for, at most `ms`; a write still
  // under way then is left to finish on its own. Once: later writes are dropped.
  void Close(std::string last_text, std::uint32_t ms = 1000);

  // The file's full path, UTF-8.
  const std::string& Path() const { return path_; }

  // What the window's thread and the worker share, under its lock.
  struct Shared;

 private:
  void Wake();

  std::string path_;
  std::shared_ptr<Shared> shared_;
  HANDLE thread_ = nullptr;
  bool closed_ = false;
};

}  // namespace orvanth::win32
