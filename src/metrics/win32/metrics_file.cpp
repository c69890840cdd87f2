#include "metrics/win32/metrics_file.h"

#include <algorithm>
#include <optional>

#include "metrics/metrics_text.h"
#include "platform/win32/handles.h"
#include "platform/win32/text.h"

namespace orvanth::win32 {
namespace {

class SystemCalls final : public MetricsFileCalls {
 public:
  HANDLE Create(const std::wstring& path, DWORD& error) override {
    const HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    error = file == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
  }
  DWORD Write(HANDLE file, std::string_view bytes) override {
    // The text is a few kilobytes: one call writes it, or says why not.
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) return ::GetLastError();
    return written == bytes.size() ? 0 : ERROR_WRITE_FAULT;
  }
  DWORD Close(HANDLE file) override { return ::CloseHandle(file) ? 0 : ::GetLastError(); }
  DWORD Move(const std::wstring& from, const std::wstring& to) override {
    return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : ::GetLastError();
  }
  DWORD Delete(const std::wstring& path) override { return ::DeleteFileW(path.c_str()) ? 0 : ::GetLastError(); }
  void Pause(DWORD ms) override { ::Sleep(ms); }
};

// The refusals a move over a file that a reader holds open gives (access
// denied without FILE_SHARE_DELETE), or a scanner's that looks at a new file:
// they pass within moments.
bool Passing(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

std::string TimeOfDayNow() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  std::string text;
  for (const WORD part : {now.wHour, now.wMinute, now.wSecond}) {
    if (!text.empty()) text += ':';
    text += static_cast<char>('0' + part / 10 % 10);
    text += static_cast<char>('0' + part % 10);
  }
  return text;
}

}  // namespace

MetricsFileCalls& SystemMetricsFileCalls() {
  // Never destroyed: a worker that the close left to finish may still use it
  // while the process's statics are torn down.
  static SystemCalls* const calls = new SystemCalls;
  return *calls;
}

struct MetricsFile::Shared {
  SRWLOCK lock = SRWLOCK_INIT;
  // Wakes the worker (a text, the stop) and the close (a write done).
  CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
  MetricsFileCalls* calls = nullptr;  // the worker's only
  std::string path;
  std::wstring file;
  std::wstring temporary;
  std::optional<std::string> pending;  // the newest text not yet taken
  bool busy = false;                   // a write is under way
  bool stop = false;
  std::vector<std::pair<LogEvent, std::string>> news;
  // The trouble under way, the worker's only: the failed writes since its
  // beginning, and when it began.
  int failures = 0;
  std::string failing_since;

  // One write, every step; the reason of the first step refused, empty when written.
  std::string WriteWhole(std::string_view text);
  // The write and what the log is to hear of it.
  void WriteAndTell(std::string_view text);
};

std::string MetricsFile::Shared::WriteWhole(std::string_view text) {
  const std::string name(kMetricsFileName);
  const std::string tmp = name + ".tmp";
  auto retried = [this](auto step, DWORD error, bool (*passing)(DWORD)) {
    for (int tries = 1; error && passing(error) && tries < kRetryTries; ++tries) {
      calls->Pause(kRetryPauseMs);
      error = step();
    }
    return error;
  };
  HANDLE handle = nullptr;
  auto create = [&] {
    DWORD refused = 0;
    handle = calls->Create(temporary, refused);
    return handle ? 0 : (refused ? refused : ERROR_INVALID_HANDLE);
  };
  DWORD error = create();
  if (error == ERROR_ACCESS_DENIED) {
    // A temporary file left hidden, of the system or read-only refuses
    // CREATE_ALWAYS; the folder's own rights refuse it again, and no wait
    // would change them.
    calls->Delete(temporary);
    error = create();
  }
  error = retried(create, error, [](DWORD e) { return e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION; });
  if (error) return "creating " + tmp + ": " + ErrorText(error);
  std::string reason;
  if ((error = calls->Write(handle, text))) reason = "writing " + tmp + ": " + ErrorText(error);
  const DWORD closed = calls->Close(handle);
  if (reason.empty() && closed) reason = "closing " + tmp + ": " + ErrorText(closed);
  auto move = [&] { return calls->Move(temporary, file); };
  if (reason.empty() && (error = retried(move, move(), Passing))) {
    reason = "moving " + tmp + " over " + name + ": " + ErrorText(error);
  }
  // Nothing half written is left behind; a file that cannot be deleted either
  // is emptied by the next write's create.
  if (!reason.empty()) calls->Delete(temporary);
  return reason;
}

void MetricsFile::Shared::WriteAndTell(std::string_view text) {
  const std::string reason = WriteWhole(text);
  Locked locked(lock);
  if (reason.empty()) {
    if (failures) {
      news.push_back({LogEvent::kMetricsWritten, "The metrics file " + path + " is written again, after " +
                                                     std::to_string(failures) + " failed write" +
                                                     (failures == 1 ? "" : "s") + " since " + failing_since});
    }
    failures = 0;
    return;
  }
  if (failures++ == 0) {
    failing_since = TimeOfDayNow();
    news.push_back({LogEvent::kMetricsNotWritten,
                    "The metrics file " + path + " cannot be written: " + reason + " Tried again at each write."});
  }
}

namespace {

// The worker: one write at a time, outside the lock. It owns its share of the
// state, so that a close that does not wait for it frees nothing under it.
DWORD WINAPI Work(void* parameter) {
  const std::unique_ptr<std::shared_ptr<MetricsFile::Shared>> hold(
      static_cast<std::shared_ptr<MetricsFile::Shared>*>(parameter));
  MetricsFile::Shared& s = **hold;
  for (;;) {
    std::string text;
    {
      Locked locked(s.lock);
      while (!s.pending && !s.stop) ::SleepConditionVariableSRW(&s.changed, &s.lock, INFINITE, 0);
      if (!s.pending) return 0;
      text = std::move(*s.pending);
      s.pending.reset();
      s.busy = true;
    }
    s.WriteAndTell(text);
    {
      Locked locked(s.lock);
      s.busy = false;
    }
    ::WakeAllConditionVariable(&s.changed);
  }
}

}  // namespace

MetricsFile::MetricsFile(std::string folder, MetricsFileCalls* calls)
    : path_(folder + (folder.empty() || folder.back() == '\\' ? "" : "\\") + std::string(kMetricsFileName)),
      shared_(std::make_shared<Shared>()) {
  shared_->calls = calls ? calls : &SystemMetricsFileCalls();
  shared_->path = path_;
  shared_->file = Widen(path_);
  shared_->temporary = shared_->file + L".tmp";
  auto* share = new std::shared_ptr<Shared>(shared_);
  thread_ = ::CreateThread(nullptr, 0, Work, share, 0, nullptr);
  if (!thread_) {
    const DWORD error = ::GetLastError();
    delete share;
    shared_->news.push_back({LogEvent::kMetricsNotWritten, "The metrics file " + path_ +
                                                               " cannot be written: the system refused its thread: " +
                                                               ErrorText(error)});
  }
}

MetricsFile::~MetricsFile() {
  {
    Locked locked(shared_->lock);
    shared_->stop = true;
  }
  Wake();
  if (!thread_) return;
  // The system's calls last as long as the process, and the worker holds its
  // share of the state: a write under way (one the close gave up on) is left
  // to end on its own. A caller's calls may go with the caller: waited for.
  if (shared_->calls != &SystemMetricsFileCalls()) ::WaitForSingleObject(thread_, INFINITE);
  ::CloseHandle(thread_);
}

void MetricsFile::Wake() { ::WakeAllConditionVariable(&shared_->changed); }

void MetricsFile::Write(std::string text) {
  if (closed_ || !thread_) return;
  {
    Locked locked(shared_->lock);
    shared_->pending = std::move(text);
  }
  Wake();
}

std::vector<std::pair<LogEvent, std::string>> MetricsFile::TakeNews() {
  Locked locked(shared_->lock);
  return std::exchange(shared_->news, {});
}

bool MetricsFile::Flush(std::uint32_t ms) {
  Shared& s = *shared_;
  const std::uint64_t deadline = ::GetTickCount64() + ms;
  Locked locked(s.lock);
  for (std::uint64_t now = ::GetTickCount64(); thread_ && (s.busy || s.pending) && now < deadline;
       now = ::GetTickCount64()) {
    ::SleepConditionVariableSRW(&s.changed, &s.lock, static_cast<DWORD>(deadline - now), 0);
  }
  return !s.busy && !s.pending;
}

void MetricsFile::Close(std::string last_text, std::uint32_t ms) {
  if (closed_) return;
  Write(std::move(last_text));
  closed_ = true;
  Flush(ms);
  {
    Locked locked(shared_->lock);
    shared_->stop = true;
  }
  Wake();
}

}  // namespace orvanth::win32
