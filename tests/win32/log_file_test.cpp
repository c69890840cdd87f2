#include "tell/win32/log_file.h"

#include <gtest/gtest.h>

#include "platform/clock_fake.h"
#include "test_support.h"

namespace orvanth {
namespace {

namespace fs = std::filesystem;

class LogFileTest : public ::testing::Test {
 protected:
  testing::ScratchDir scratch_{L"orvanth log"};
  fs::path path_ = scratch_.path() / L"RestartOrvanth.log";
  FakeClock clock_;
  LogFile log_{path_.wstring(), clock_};
};

TEST_F(LogFileTest, AppendsOneUtf8LinePerEvent) {
  testing::WriteFileUtf8(path_, "earlier\r\n");
  log_.Write("Launching C:\\Студия\\s.exe in C:\\Студия\\");
  log_.Write("two\nlines");
  EXPECT_EQ(testing::ReadFileUtf8(path_),
            "earlier\r\n"
            "2026-12-15 06:00:00  Launching C:\\Студия\\s.exe in C:\\Студия\\\r\n"
            "2026-12-15 06:00:00  two lines\r\n");
}

TEST_F(LogFileTest, AFileThatCannotBeWrittenSkipsTheEventAndTheNextOneTriesAgain) {
  fs::create_directories(path_);  // a folder where the file should be
  EXPECT_NO_THROW(log_.Write("lost"));
  fs::remove(path_);
  log_.Write("kept");
  EXPECT_EQ(testing::ReadFileUtf8(path_), "2026-12-15 06:00:00  kept\r\n");
}

TEST_F(LogFileTest, AtTheCapTheFileBecomesDotOneAndANewOneBegins) {
  const std::string full(kLogSizeCap - 10, 'x');
  testing::WriteFileUtf8(path_, full);
  testing::WriteFileUtf8(path_.wstring() + L".1", "an older log");
  log_.Write("next");
  EXPECT_EQ(testing::ReadFileUtf8(path_.wstring() + L".1"), full) << "the older .1 is replaced";
  EXPECT_EQ(testing::ReadFileUtf8(path_), "2026-12-15 06:00:00  next\r\n");
}

// A viewer that opens the log sharing reading and writing but not its deletion:
// the rename is refused while it holds the file, tried again no sooner than a
// minute later, and the log stops at its limit meanwhile.
TEST_F(LogFileTest, AViewerHoldingTheLogDelaysTheRenameByAMinuteAndTheLogStopsAtItsLimit) {
  const std::string full(kLogSizeLimit - 30, 'x');
  testing::WriteFileUtf8(path_, full);
  {
    const win32::UniqueHandle viewer = win32::FileHandle(::CreateFileW(
        path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(viewer);
    log_.Write("held");  // the rename refused; the line still fits under the limit
    clock_.seconds = 10;
    log_.Write("lost at 10 s");
  }
  EXPECT_FALSE(fs::exists(path_.wstring() + L".1"));
  clock_.seconds = 30;
  log_.Write("lost at 30 s");  // the viewer is gone, but the minute is not over
  EXPECT_EQ(testing::ReadFileUtf8(path_), full + "2026-12-15 06:00:00  held\r\n");
  clock_.seconds = 60;
  log_.Write("renamed");
  EXPECT_EQ(testing::ReadFileUtf8(path_.wstring() + L".1"), full + "2026-12-15 06:00:00  held\r\n");
  EXPECT_EQ(testing::ReadFileUtf8(path_),
            "2026-12-15 06:01:00  The log could not be renamed and had reached 2 MB: 2 events were not logged, "
            "from 2026-12-15 06:00:10 to 2026-12-15 06:00:30\r\n"
            "2026-12-15 06:01:00  renamed\r\n");
}

// The rename goes through a handle opened for it, and renames the file opened
// even when another copy of the program renamed it first: the fresh log that
// has the name meanwhile is not touched.
TEST_F(LogFileTest, TheRenameRenamesTheFileItOpened) {
  const std::string full(kLogSizeCap - 10, 'x');
  testing::WriteFileUtf8(path_, full);
  LogFileCalls calls(path_.wstring());
  ASSERT_EQ(calls.OpenForRenaming(), 0u);
  std::uint64_t size = 0;
  ASSERT_EQ(calls.Size(size), 0u);
  EXPECT_EQ(size, full.size());
  log_.Write("by the other copy");  // renames the full log and begins a new one
  // The file opened already has the name .1: renamed onto itself, or refused;
  // either way nothing is lost, and the writer judges by the size it finds next.
  calls.RenameToOld();
  calls.Close();
  EXPECT_EQ(testing::ReadFileUtf8(path_.wstring() + L".1"), full);
  EXPECT_EQ(testing::ReadFileUtf8(path_), "2026-12-15 06:00:00  by the other copy\r\n");
}

}  // namespace
}  // namespace orvanth
