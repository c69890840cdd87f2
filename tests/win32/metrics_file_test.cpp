// The metrics file written whole off the window's thread: each step refused
// with each error Windows documents for it, through a fake of the system's
// calls (Wine never fails halfway as Windows can), and the system's own calls
// under Wine: a folder missing or a file, a reader holding the file open.
#include "metrics/win32/metrics_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/handles.h"
#include "platform/win32/text.h"
#include "test_support.h"

namespace orvanth::win32 {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using testing::WaitUntil;

constexpr std::uint32_t kWaitMs = 15000;

enum class Step { kCreate, kWrite, kClose, kMove };

const char* StepName(Step step) {
  switch (step) {
    case Step::kCreate: return "create";
    case Step::kWrite: return "write";
    case Step::kClose: return "close";
    case Step::kMove: return "move";
  }
  return "?";
}

// A disk in memory behind the calls: files by path, and a step refused with an
// error a set number of times (or always). A write refused writes half its bytes.
class FakeCalls : public MetricsFileCalls {
 public:
  struct Refusal {
    Step step;
    DWORD error;
    int times;  // -1: always
  };

  std::map<std::wstring, std::string> files;
  std::vector<Refusal> refusals;
  int pauses = 0;
  std::vector<std::string> calls;
  // While set, a create waits until it is let go; `waiting` counts the creates that waited.
  HANDLE gate = nullptr;
  std::atomic<int> waiting{0};

  HANDLE Create(const std::wstring& path, DWORD& error) override {
    if (gate) {
      ++waiting;
      ::WaitForSingleObject(gate, INFINITE);
    }
    std::lock_guard<std::mutex> hold(mutex_);
    calls.push_back("create " + Narrow(path));
    if ((error = Refused(Step::kCreate))) return nullptr;
    files[path].clear();
    open_[++last_handle_] = path;
    return reinterpret_cast<HANDLE>(last_handle_);
  }
  DWORD Write(HANDLE file, std::string_view bytes) override {
    std::lock_guard<std::mutex> hold(mutex_);
    calls.push_back("write");
    std::string& content = files[open_.at(reinterpret_cast<std::uintptr_t>(file))];
    if (const DWORD error = Refused(Step::kWrite)) {
      content.append(bytes.substr(0, bytes.size() / 2));
      return error;
    }
    content.append(bytes);
    return 0;
  }
  DWORD Close(HANDLE file) override {
    std::lock_guard<std::mutex> hold(mutex_);
    calls.push_back("close");
    open_.erase(reinterpret_cast<std::uintptr_t>(file));
    return Refused(Step::kClose);
  }
  DWORD Move(const std::wstring& from, const std::wstring& to) override {
    std::lock_guard<std::mutex> hold(mutex_);
    calls.push_back("move");
    if (const DWORD error = Refused(Step::kMove)) return error;
    const auto it = files.find(from);
    if (it == files.end()) return ERROR_FILE_NOT_FOUND;
    files[to] = it->second;
    files.erase(it);
    return 0;
  }
  DWORD Delete(const std::wstring& path) override {
    std::lock_guard<std::mutex> hold(mutex_);
    calls.push_back("delete");
    return files.erase(path) ? 0 : ERROR_FILE_NOT_FOUND;
  }
  void Pause(DWORD ms) override {
    std::lock_guard<std::mutex> hold(mutex_);
    pause_ms = ms;
    ++pauses;
  }
  DWORD pause_ms = 0;

  // What the test reads, under the lock.
  template <typename F>
  auto Locked(F f) {
    std::lock_guard<std::mutex> hold(mutex_);
    return f();
  }

 private:
  DWORD Refused(Step step) {
    for (Refusal& r : refusals) {
      if (r.step != step || r.times == 0) continue;
      if (r.times > 0) --r.times;
      return r.error;
    }
    return 0;
  }

  std::mutex mutex_;
  std::map<std::uintptr_t, std::wstring> open_;
  std::uintptr_t last_handle_ = 0x100;
};

const std::wstring kFolder = L"C:\\Metrics";
const std::wstring kProm = L"C:\\Metrics\\RestartOrvanth.prom";
const std::wstring kTmp = L"C:\\Metrics\\RestartOrvanth.prom.tmp";

std::string Text(int n) { return "restartorvanth_updated_time_seconds " + std::to_string(n) + "\n"; }

TEST(MetricsFile, WritesTheTextThroughATemporaryFileMovedOverTheFile) {
  FakeCalls calls;
  MetricsFile file("C:\\Metrics", &calls);
  EXPECT_EQ(file.Path(), "C:\\Metrics\\RestartOrvanth.prom");
  file.Write(Text(1));
  ASSERT_TRUE(file.Flush(kWaitMs));
  EXPECT_EQ(calls.files, (std::map<std::wstring, std::string>{{kProm, Text(1)}}));
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"create C:\\Metrics\\RestartOrvanth.prom.tmp", "write", "close",
                                                   "move"}));
  EXPECT_TRUE(file.TakeNews().empty());
  // A drive's root has its '\' already.
  FakeCalls root_calls;
  MetricsFile root("D:\\", &root_calls);
  EXPECT_EQ(root.Path(), "D:\\RestartOrvanth.prom");
}

// Each step refused with each error, at every write: told once, with the step
// and the system's reason; the temporary file deleted; the file before keeps
// its whole old text; a write that passes again is told once, with the count.
TEST(MetricsFile, EachStepRefusedWithEachErrorIsToldOnceAndLeavesTheOldFileWhole) {
  const DWORD errors[] = {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_PATH_NOT_FOUND,
                          ERROR_DISK_FULL,     ERROR_LOCK_VIOLATION,    ERROR_WRITE_PROTECT,
                          ERROR_HANDLE_DISK_FULL, ERROR_NETNAME_DELETED};
  for (const Step step : {Step::kCreate, Step::kWrite, Step::kClose, Step::kMove}) {
    for (const DWORD error : errors) {
      SCOPED_TRACE(std::string(StepName(step)) + " refused with " + std::to_string(error));
      FakeCalls calls;
      MetricsFile file("C:\\Metrics", &calls);
      file.Write(Text(1));
      ASSERT_TRUE(file.Flush(kWaitMs));
      calls.refusals.push_back({step, error, -1});
      for (int i = 2; i <= 4; ++i) {
        file.Write(Text(i));
        ASSERT_TRUE(file.Flush(kWaitMs));
        calls.Locked([&] {
          EXPECT_EQ(calls.files, (std::map<std::wstring, std::string>{{kProm, Text(1)}}))
              << "the old file whole, no temporary file left";
          return 0;
        });
      }
      // A move over a reader's file is refused with access denied for a
      // moment; a create so refused is the folder's rights (or a temporary
      // file left hidden, deleted before one more try), which no wait changes.
      const bool passing = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                           (error == ERROR_ACCESS_DENIED && step == Step::kMove);
      const bool retried = passing && (step == Step::kCreate || step == Step::kMove);
      EXPECT_EQ(calls.pauses, retried ? 3 * (MetricsFile::kRetryTries - 1) : 0);
      if (retried) {
        EXPECT_EQ(calls.pause_ms, MetricsFile::kRetryPauseMs);
      }
      const char* what = step == Step::kCreate  ? "creating RestartOrvanth.prom.tmp"
                         : step == Step::kWrite ? "writing RestartOrvanth.prom.tmp"
                         : step == Step::kClose ? "closing RestartOrvanth.prom.tmp"
                                                : "moving RestartOrvanth.prom.tmp over RestartOrvanth.prom";
      const auto news = file.TakeNews();
      ASSERT_EQ(news.size(), 1u);
      EXPECT_EQ(news[0].first, LogEvent::kMetricsNotWritten);
      EXPECT_EQ(news[0].second, "The metrics file C:\\Metrics\\RestartOrvanth.prom cannot be written: " +
                                    std::string(what) + ": " + ErrorText(error) + " Tried again at each write.");
      calls.refusals.clear();
      file.Write(Text(5));
      ASSERT_TRUE(file.Flush(kWaitMs));
      EXPECT_EQ(calls.files, (std::map<std::wstring, std::string>{{kProm, Text(5)}}));
      const auto after = file.TakeNews();
      ASSERT_EQ(after.size(), 1u);
      EXPECT_EQ(after[0].first, LogEvent::kMetricsWritten);
      EXPECT_TRUE(std::regex_match(after[0].second,
                                   std::regex(R"(The metrics file C:\\Metrics\\RestartOrvanth\.prom is written )"
                                              R"(again, after 3 failed writes since \d\d:\d\d:\d\d)")))
          << after[0].second;
      file.Write(Text(6));
      ASSERT_TRUE(file.Flush(kWaitMs));
      EXPECT_TRUE(file.TakeNews().empty());
    }
  }
}

// A reader that holds the file open refuses its replacement for a moment: the
// move is tried again every 50 ms for a second, and passes within it unheard.
// A temporary file left behind hidden or read-only (a crash, a backup tool)
// refuses CREATE_ALWAYS with access denied, which no wait mends: it is deleted
// and the create tried once more at once, and nothing is told.
TEST(MetricsFile, ATemporaryFileThatRefusesItsCreateIsDeletedAndCreatedAgain) {
  FakeCalls calls;
  const std::wstring tmp = kProm + L".tmp";
  calls.files[tmp] = "left by a crash";
  calls.refusals.push_back({Step::kCreate, ERROR_ACCESS_DENIED, 1});
  MetricsFile file("C:\\Metrics", &calls);
  file.Write(Text(1));
  ASSERT_TRUE(file.Flush(kWaitMs));
  calls.Locked([&] {
    EXPECT_EQ(calls.files, (std::map<std::wstring, std::string>{{kProm, Text(1)}}));
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"create C:\\Metrics\\RestartOrvanth.prom.tmp", "delete",
                                                     "create C:\\Metrics\\RestartOrvanth.prom.tmp", "write", "close",
                                                     "move"}));
    EXPECT_EQ(calls.pauses, 0);
    return 0;
  });
  EXPECT_TRUE(file.TakeNews().empty());
}

TEST(MetricsFile, AMoveRefusedForLessThanASecondPassesUntold) {
  for (const DWORD error : {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED, ERROR_LOCK_VIOLATION}) {
    for (const int times : {1, 5, MetricsFile::kRetryTries - 1}) {
      SCOPED_TRACE(std::to_string(error) + " " + std::to_string(times) + " times");
      FakeCalls calls;
      calls.refusals.push_back({Step::kMove, error, times});
      MetricsFile file("C:\\Metrics", &calls);
      file.Write(Text(1));
      ASSERT_TRUE(file.Flush(kWaitMs));
      EXPECT_EQ(calls.pauses, times);
      EXPECT_EQ(calls.files, (std::map<std::wstring, std::string>{{kProm, Text(1)}}));
      EXPECT_TRUE(file.TakeNews().empty());
    }
  }
  // The second's last try refused too: told.
  FakeCalls calls;
  calls.refusals.push_back({Step::kMove, ERROR_SHARING_VIOLATION, MetricsFile::kRetryTries});
  MetricsFile file("C:\\Metrics", &calls);
  file.Write(Text(1));
  ASSERT_TRUE(file.Flush(kWaitMs));
  EXPECT_EQ(calls.files.count(kProm), 0u);
  EXPECT_EQ(calls.files.count(kTmp), 0u);
  EXPECT_EQ(file.TakeNews().size(), 1u);
}

// While a write is under way, the texts handed over replace one another: the
// newest is written next, the ones between never.
TEST(MetricsFile, TheNewestTextWins) {
  FakeCalls calls;
  const UniqueHandle gate(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  calls.gate = gate.get();
  MetricsFile file("C:\\Metrics", &calls);
  file.Write(Text(1));
  ASSERT_TRUE(WaitUntil([&] { return calls.waiting == 1; }));
  for (int i = 2; i <= 100; ++i) file.Write(Text(i));
  ::SetEvent(gate.get());
  ASSERT_TRUE(file.Flush(kWaitMs));
  EXPECT_EQ(calls.files, (std::map<std::wstring, std::string>{{kProm, Text(100)}}));
  EXPECT_EQ(std::count(calls.calls.begin(), calls.calls.end(), "move"), 2);
}

TEST(MetricsFile, TheCloseWritesTheLastTextAndDropsLaterOnes) {
  FakeCalls calls;
  {
    MetricsFile file("C:\\Metrics", &calls);
    file.Write(Text(1));
    file.Close(Text(2), kWaitMs);
    EXPECT_EQ(calls.Locked([&] { return calls.files; }), (std::map<std::wstring, std::string>{{kProm, Text(2)}}));
    file.Write(Text(3));
    file.Close(Text(4), kWaitMs);
  }
  EXPECT_EQ(calls.files, (std::map<std::wstring, std::string>{{kProm, Text(2)}}));
}

// A write that takes longer than the close allows is left to end on its own.
TEST(MetricsFile, TheCloseGivesUpOnAWriteAfterItsTime) {
  FakeCalls calls;
  const UniqueHandle gate(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  calls.gate = gate.get();
  {
    MetricsFile file("C:\\Metrics", &calls);
    file.Close(Text(1), 50);
    EXPECT_EQ(calls.Locked([&] { return calls.files.size(); }), 0u);
    ::SetEvent(gate.get());
  }
  EXPECT_EQ(calls.files, (std::map<std::wstring, std::string>{{kProm, Text(1)}}));
}

// --- The system's own calls, under Wine (or Windows) ---

std::string ReadAll(const fs::path& path) { return testing::ReadFileUtf8(path); }

TEST(MetricsFileSystem, TheFileIsWrittenWholeAndNothingIsLeftBeside) {
  ScratchDir scratch{L"orvanth metrics"};
  const std::string folder = Narrow(scratch.path().wstring());
  MetricsFile file(folder);
  std::string big;
  for (int i = 0; i < 2000; ++i) big += "restartorvanth_station_check_ok{check=\"c" + std::to_string(i) + "\"} 1\n";
  for (int i = 0; i < 100; ++i) file.Write(Text(i) + big);
  ASSERT_TRUE(file.Flush(kWaitMs));
  EXPECT_EQ(ReadAll(scratch.path() / L"RestartOrvanth.prom"), Text(99) + big);
  file.Close(Text(100), kWaitMs);
  EXPECT_EQ(ReadAll(scratch.path() / L"RestartOrvanth.prom"), Text(100));
  std::vector<std::wstring> names;
  for (const auto& entry : fs::directory_iterator(scratch.path())) names.push_back(entry.path().filename().wstring());
  EXPECT_EQ(names, std::vector<std::wstring>{L"RestartOrvanth.prom"});
  EXPECT_TRUE(file.TakeNews().empty());
}

// A folder that is missing, or a file, is told once however often it is
// written to; a folder made later takes the next write, told once too.
TEST(MetricsFileSystem, AFolderMissingOrAFileIsToldOnceAndItsMendingOnce) {
  ScratchDir scratch{L"orvanth metrics"};
  const fs::path missing = scratch.path() / L"missing";
  const fs::path a_file = scratch.path() / L"a file";
  testing::WriteFileUtf8(a_file, "not a folder");
  for (const fs::path& folder : {missing, a_file}) {
    SCOPED_TRACE(Narrow(folder.wstring()));
    MetricsFile file(Narrow(folder.wstring()));
    for (int i = 0; i < 3; ++i) {
      file.Write(Text(i));
      ASSERT_TRUE(file.Flush(kWaitMs));
    }
    const auto news = file.TakeNews();
    ASSERT_EQ(news.size(), 1u);
    EXPECT_EQ(news[0].first, LogEvent::kMetricsNotWritten);
    const std::string begins = "The metrics file " + file.Path() + " cannot be written: creating RestartOrvanth.prom.tmp: ";
    EXPECT_EQ(news[0].second.rfind(begins, 0), 0u) << news[0].second;
    std::printf("%s\n", news[0].second.c_str());
    if (folder == missing) {
      fs::create_directories(missing);
      file.Write(Text(4));
      ASSERT_TRUE(file.Flush(kWaitMs));
      EXPECT_EQ(ReadAll(missing / L"RestartOrvanth.prom"), Text(4));
      const auto mended = file.TakeNews();
      ASSERT_EQ(mended.size(), 1u);
      EXPECT_EQ(mended[0].first, LogEvent::kMetricsWritten);
      EXPECT_NE(mended[0].second.find("is written again, after 3 failed writes since "), std::string::npos);
    }
  }
  EXPECT_EQ(ReadAll(a_file), "not a folder");
}

// The system's calls, each recorded with what it answered.
class RecordedCalls : public MetricsFileCalls {
 public:
  HANDLE Create(const std::wstring& path, DWORD& error) override {
    return SystemMetricsFileCalls().Create(path, error);
  }
  DWORD Write(HANDLE file, std::string_view bytes) override { return SystemMetricsFileCalls().Write(file, bytes); }
  DWORD Close(HANDLE file) override { return SystemMetricsFileCalls().Close(file); }
  DWORD Move(const std::wstring& from, const std::wstring& to) override {
    const DWORD error = SystemMetricsFileCalls().Move(from, to);
    std::lock_guard<std::mutex> hold(mutex);
    moves.push_back(error);
    if (error && on_refused) std::exchange(on_refused, nullptr)();
    return error;
  }
  DWORD Delete(const std::wstring& path) override { return SystemMetricsFileCalls().Delete(path); }
  void Pause(DWORD ms) override { SystemMetricsFileCalls().Pause(ms); }

  std::mutex mutex;
  std::vector<DWORD> moves;
  // Called on the worker at the first move refused.
  std::function<void()> on_refused;
};

// A reader holds the file open as windows_exporter's does (FILE_SHARE_READ,
// no FILE_SHARE_DELETE) while it is replaced. Windows refuses the move over
// it (ERROR_ACCESS_DENIED) until the reader lets go, within the second of
// tries here (the reader lets go at the first refusal); Wine lets it through
// at once (docs/WINDOWS.md). Either way the new text stands whole, the reader
// reads the old one whole to its end, and nothing is told.
TEST(MetricsFileSystem, AReaderHoldingTheFileDelaysItsReplacementOnly) {
  ScratchDir scratch{L"orvanth metrics"};
  const fs::path prom = scratch.path() / L"RestartOrvanth.prom";
  RecordedCalls calls;
  MetricsFile file(Narrow(scratch.path().wstring()), &calls);
  file.Write(Text(1));
  ASSERT_TRUE(file.Flush(kWaitMs));
  UniqueHandle reader = FileHandle(::CreateFileW(prom.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(reader);
  calls.on_refused = [&] { reader.reset(); };
  file.Write(Text(2));
  ASSERT_TRUE(file.Flush(kWaitMs));
  if (reader) {
    // Replaced under the reader: it still reads the old text, whole.
    char bytes[256] = {};
    DWORD read = 0;
    ASSERT_TRUE(::ReadFile(reader.get(), bytes, sizeof bytes, &read, nullptr));
    EXPECT_EQ(std::string(bytes, read), Text(1));
    reader.reset();
  }
  EXPECT_EQ(ReadAll(prom), Text(2));
  EXPECT_TRUE(file.TakeNews().empty());
  std::lock_guard<std::mutex> hold(calls.mutex);
  ASSERT_FALSE(calls.moves.empty());
  EXPECT_EQ(calls.moves.back(), 0u);
  std::printf("the moves over the file held open answered:");
  for (const DWORD error : calls.moves) std::printf(" %lu", error);
  std::printf("\n");
}

}  // namespace
}  // namespace orvanth::win32
