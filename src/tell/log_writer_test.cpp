#include "tell/log_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock_fake.h"

namespace orvanth {
namespace {

// Windows' error codes, as the system's file calls answer them.
constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorAccessDenied = 5;
constexpr std::uint32_t kErrorSharingViolation = 32;
constexpr std::uint32_t kErrorLockViolation = 33;
constexpr std::uint32_t kErrorDiskFull = 112;
constexpr std::uint32_t kErrors[] = {kErrorFileNotFound, kErrorAccessDenied, kErrorSharingViolation,
                                     kErrorLockViolation, kErrorDiskFull};

// The folder of the log: files by name; a file keeps its identity when renamed,
// so that a handle opened before a rename still reaches it.
struct FakeFolder {
  std::map<std::string, std::shared_ptr<std::string>> files;
  std::uint64_t largest_log = 0;  // the largest size the log's name ever held
  std::string Text(const std::string& name) const {
    const auto it = files.find(name);
    return it == files.end() ? "(none)" : *it->second;
  }
};

enum class Step { kOpenForAppending, kSizeAppending, kOpenForRenaming, kSizeRenaming, kRename, kWrite, kFlush };

const char* StepName(Step step) {
  switch (step) {
    case Step::kOpenForAppending: return "open for appending";
    case Step::kSizeAppending: return "size of the file opened for appending";
    case Step::kOpenForRenaming: return "open for renaming";
    case Step::kSizeRenaming: return "size of the file opened for renaming";
    case Step::kRename: return "rename";
    case Step::kWrite: return "write";
    case Step::kFlush: return "flush";
  }
  return "?";
}

// The file steps over a FakeFolder; each step fails with the error set for it.
class FakeSteps : public LogFileSteps {
 public:
  explicit FakeSteps(FakeFolder& folder) : folder_(folder) {}

  std::map<Step, std::uint32_t> failures;
  std::vector<Step> calls;                // every step asked for, in order
  std::function<void(Step)> after_step;   // runs after each step that succeeded

  std::uint32_t OpenForAppending() override {
    if (const auto e = Fails(Step::kOpenForAppending)) return e;
    auto& file = folder_.files["log"];
    if (!file) file = std::make_shared<std::string>();
    Open(file, false);
    return Done(Step::kOpenForAppending);
  }
  std::uint32_t OpenForRenaming() override {
    if (const auto e = Fails(Step::kOpenForRenaming)) return e;
    const auto it = folder_.files.find("log");
    if (it == folder_.files.end()) return kErrorFileNotFound;
    Open(it->second, true);
    return Done(Step::kOpenForRenaming);
  }
  std::uint32_t Size(std::uint64_t& size) override {
    const Step step = renaming_ ? Step::kSizeRenaming : Step::kSizeAppending;
    if (const auto e = Fails(step)) return e;
    size = open_->size();
    return Done(step);
  }
  std::uint32_t RenameToOld() override {
    if (const auto e = Fails(Step::kRename)) return e;
    EXPECT_TRUE(renaming_) << "renamed through a handle not opened for it";
    std::erase_if(folder_.files, [&](const auto& named) { return named.second == open_; });
    folder_.files["log.1"] = open_;
    return Done(Step::kRename);
  }
  std::uint32_t Write(std::string_view bytes) override {
    if (const auto e = Fails(Step::kWrite)) return e;
    EXPECT_FALSE(renaming_) << "written through the handle opened for renaming";
    open_->append(bytes);
    if (folder_.files["log"] == open_) folder_.largest_log = std::max<std::uint64_t>(folder_.largest_log, open_->size());
    return Done(Step::kWrite);
  }
  std::uint32_t Flush() override {
    if (const auto e = Fails(Step::kFlush)) return e;
    return Done(Step::kFlush);
  }
  void Close() override {
    if (open_) ++closes;
    open_.reset();
  }
  int opens = 0;
  int closes = 0;

 private:
  void Open(std::shared_ptr<std::string> file, bool renaming) {
    EXPECT_FALSE(open_) << "a second file opened before the first was closed";
    open_ = std::move(file);
    renaming_ = renaming;
    ++opens;
  }
  std::uint32_t Fails(Step step) {
    calls.push_back(step);
    if (step != Step::kOpenForAppending && step != Step::kOpenForRenaming) {
      EXPECT_TRUE(open_) << "a step on no open file";
    }
    const auto it = failures.find(step);
    return it == failures.end() ? 0 : it->second;
  }
  std::uint32_t Done(Step step) {
    if (after_step) after_step(step);
    return 0;
  }

  FakeFolder& folder_;
  std::shared_ptr<std::string> open_;
  bool renaming_ = false;
};

std::string Line(double seconds, const std::string& event) {
  return LogLine(46371.25 + seconds / 86400.0, event);
}

class LogWriterTest : public ::testing::Test {
 protected:
  FakeFolder folder;
  FakeSteps steps{folder};
  FakeClock clock;
  LogWriter writer{steps, clock};

  void WriteAt(double seconds, const std::string& event) {
    clock.seconds = seconds;
    writer.Write(event);
  }
  void Fill(const std::string& name, std::size_t size, char c) {
    folder.files[name] = std::make_shared<std::string>(size, c);
  }
};

TEST_F(LogWriterTest, AWorkingLogTakesEachLineInOneWriteFlushedBeforeItReturns) {
  WriteAt(0, "Launching s.exe in C:\\S\\");
  EXPECT_EQ(steps.calls, (std::vector<Step>{Step::kOpenForAppending, Step::kSizeAppending, Step::kWrite,
                                           Step::kFlush}));
  EXPECT_EQ(steps.closes, 1);
  WriteAt(1, "next");
  EXPECT_EQ(folder.Text("log"), Line(0, "Launching s.exe in C:\\S\\") + Line(1, "next"));
  EXPECT_EQ(folder.Text("log.1"), "(none)");
}

TEST_F(LogWriterTest, AFullLogBecomesDotOneThroughTheHandleThatMeasuredIt) {
  Fill("log", kLogSizeCap - 10, 'x');
  Fill("log.1", 5, 'o');
  WriteAt(0, "next");
  EXPECT_EQ(steps.calls, (std::vector<Step>{Step::kOpenForAppending, Step::kSizeAppending, Step::kOpenForRenaming,
                                           Step::kSizeRenaming, Step::kRename, Step::kOpenForAppending,
                                           Step::kSizeAppending, Step::kWrite, Step::kFlush}));
  EXPECT_TRUE(folder.Text("log.1") == std::string(kLogSizeCap - 10, 'x')) << "the older .1 is replaced";
  EXPECT_EQ(folder.Text("log"), Line(0, "next"));
}

// Each step failing, with each error the system gives for it, while a line goes
// to a full log at 0 s; then lines at 10 s and at 70 s with every step working.
TEST_F(LogWriterTest, EachStepFailingWithEachErrorLosesNoOldLogAndRetriesARenameOnceAMinute) {
  const struct {
    Step step;
    std::string old_log_tail;           // what .1 holds after the full log
    std::vector<const char*> log;       // the events in the log at the end
    int renames_tried;
  } cases[] = {
      // The line is skipped; the next one renames at once.
      {Step::kOpenForAppending, "", {"B", "C"}, 1},
      // The size unknown, the line goes to the file as it is; the next one renames.
      {Step::kSizeAppending, "A", {"B", "C"}, 1},
      // The rename failed: the log grows, and the rename is tried again a minute later.
      {Step::kOpenForRenaming, "AB", {"C"}, 2},
      {Step::kSizeRenaming, "AB", {"C"}, 2},
      // Also an old .1 that is read-only, which Windows refuses to replace
      // (ERROR_ACCESS_DENIED) and Wine replaces all the same.
      {Step::kRename, "AB", {"C"}, 2},
      // Renamed; the line is skipped.
      {Step::kWrite, "", {"B", "C"}, 1},
      // The line is written; the system flushes it when it can.
      {Step::kFlush, "", {"A", "B", "C"}, 1},
  };
  const std::string full(kLogSizeCap - 10, 'x');
  for (const auto& c : cases) {
    for (const std::uint32_t error : kErrors) {
      SCOPED_TRACE(::testing::Message() << StepName(c.step) << " fails with error " << error);
      FakeFolder folder;
      FakeSteps steps(folder);
      FakeClock clock;
      LogWriter writer(steps, clock);
      folder.files["log"] = std::make_shared<std::string>(full);
      steps.failures[c.step] = error;
      writer.Write("A");
      steps.failures.clear();
      clock.seconds = 10;
      writer.Write("B");
      clock.seconds = 70;
      writer.Write("C");

      std::string old_log = full;
      for (const char e : c.old_log_tail) old_log += Line(e == 'A' ? 0 : 10, std::string(1, e));
      EXPECT_TRUE(folder.Text("log.1") == old_log) << "the old log, of " << folder.Text("log.1").size() << " bytes";
      std::string log;
      for (const char* e : c.log) log += Line(*e == 'A' ? 0 : *e == 'B' ? 10 : 70, e);
      EXPECT_EQ(folder.Text("log"), log);
      EXPECT_EQ(std::count(steps.calls.begin(), steps.calls.end(), Step::kOpenForRenaming), c.renames_tried);
      EXPECT_EQ(steps.closes, steps.opens) << "every file opened is closed";
    }
  }
}

// A viewer holds the log without sharing its deletion, or the old .1 is read
// only, for an hour; a line every 10 seconds, each of about 6 KB so that the log
// reaches its limit within the hour.
TEST(LogWriterOverAnHour, ARenameThatKeepsFailingIsTriedOnceAMinuteAndTheLogStopsAtItsLimit) {
  const struct {
    Step step;
    std::uint32_t error;
  } cases[] = {{Step::kOpenForRenaming, kErrorSharingViolation}, {Step::kRename, kErrorAccessDenied}};
  const std::string event(6000, 'e');
  const std::uint64_t line_size = Line(0, event).size();
  const std::uint64_t start_size = kLogSizeCap - 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(StepName(c.step));
    FakeFolder folder;
    FakeSteps steps(folder);
    FakeClock clock;
    LogWriter writer(steps, clock);
    folder.files["log"] = std::make_shared<std::string>(start_size, 'x');
    std::vector<double> tries;
    int seconds = 0;
    for (; seconds <= 3600 + 120; seconds += 10) {
      clock.seconds = seconds;
      if (seconds < 3600) {
        steps.failures[c.step] = c.error;
      } else {
        steps.failures.clear();
      }
      const std::size_t before = steps.calls.size();
      writer.Write(event);
      if (std::count(steps.calls.begin() + static_cast<std::ptrdiff_t>(before), steps.calls.end(),
                     Step::kOpenForRenaming)) {
        tries.push_back(seconds);
      }
    }
    // Tried at once, then once a minute; the rename at 3600 s works.
    ASSERT_EQ(tries.size(), 61u);
    for (std::size_t i = 0; i < tries.size(); ++i) EXPECT_EQ(tries[i], 60.0 * static_cast<double>(i));

    // Lines went to the full log while they fitted under the limit, then were dropped.
    const std::uint64_t kept = (kLogSizeLimit - start_size) / line_size;
    const std::uint64_t dropped = 360 - kept;
    EXPECT_LE(folder.largest_log, kLogSizeLimit);
    EXPECT_EQ(folder.Text("log.1").size(), start_size + kept * line_size);
    const std::string note = Line(3600, "The log could not be renamed and had reached 2 MB: " +
                                            std::to_string(dropped) + " events were not logged, from " +
                                            FormatMoment(46371.25 + static_cast<double>(kept) * 10 / 86400) +
                                            " to 2026-12-15 06:59:50");
    std::string log = note;
    for (int at = 3600; at <= 3600 + 120; at += 10) log += Line(at, event);
    EXPECT_EQ(folder.Text("log"), log) << "one line tells the dropped events, then the log goes on";
  }
}

// Two copies of the program rename the full log at the same moment: the second
// runs its whole write while the first is at a step of its own.
TEST(LogWriterRace, TwoCopiesRenamingAtOnceKeepTheOldLogWhole) {
  for (const Step step : {Step::kSizeAppending, Step::kOpenForRenaming, Step::kSizeRenaming}) {
    SCOPED_TRACE(StepName(step));
    FakeFolder folder;
    FakeSteps first_steps(folder), second_steps(folder);
    FakeClock clock;
    LogWriter first(first_steps, clock), second(second_steps, clock);
    const std::string full(kLogSizeCap - 10, 'x');
    folder.files["log"] = std::make_shared<std::string>(full);
    bool raced = false;
    first_steps.after_step = [&](Step done) {
      if (done != step || raced) return;
      raced = true;
      second.Write("second");
    };
    first.Write("first");
    ASSERT_TRUE(raced);
    EXPECT_TRUE(folder.Text("log.1") == full) << "the renamed megabyte is kept whole";
    EXPECT_EQ(folder.Text("log"), Line(0, "second") + Line(0, "first"));
  }
}

TEST_F(LogWriterTest, ALogRenamedByAnotherCopyOrEmptiedEndsTheWaitForARetry) {
  Fill("log", kLogSizeCap - 10, 'x');
  steps.failures[Step::kRename] = kErrorSharingViolation;
  WriteAt(0, "A");  // the rename failed: no other try before 60 s
  steps.failures.clear();
  Fill("log", 0, ' ');  // emptied by hand
  WriteAt(10, "B");
  Fill("log", kLogSizeCap - 10, 'y');
  WriteAt(20, "C");  // full again: renamed at once
  EXPECT_TRUE(folder.Text("log.1") == std::string(kLogSizeCap - 10, 'y'));
  EXPECT_EQ(folder.Text("log"), Line(20, "C"));
}

TEST_F(LogWriterTest, AClockSetBackDoesNotHoldTheRetry) {
  Fill("log", kLogSizeCap - 10, 'x');
  steps.failures[Step::kRename] = kErrorAccessDenied;
  WriteAt(3600, "A");
  steps.failures.clear();
  WriteAt(0, "B");
  EXPECT_EQ(folder.Text("log"), Line(0, "B"));
}

TEST_F(LogWriterTest, ASingleDroppedEventIsToldWithItsMoment) {
  Fill("log", kLogSizeLimit - 10, 'x');
  steps.failures[Step::kOpenForRenaming] = kErrorSharingViolation;
  WriteAt(0, "lost");
  EXPECT_EQ(folder.Text("log").size(), kLogSizeLimit - 10);
  EXPECT_EQ(folder.Text("log.1"), "(none)");
  steps.failures = {{Step::kWrite, kErrorDiskFull}};
  WriteAt(60, "skipped");  // renamed, but nothing written: the count stays
  steps.failures.clear();
  WriteAt(61, "kept");
  EXPECT_EQ(folder.Text("log"),
            Line(61, "The log could not be renamed and had reached 2 MB: 1 event was not logged, at "
                     "2026-12-15 06:00:00") +
                Line(61, "kept"));
}

}  // namespace
}  // namespace orvanth
