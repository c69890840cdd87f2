#include "restart/win32/log_file.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace orvanth {
namespace {

namespace fs = std::filesystem;

struct FixedClock : Clock {
  Moment Now() override { return 46371.25; }
  Moment Today() override { return 46371.0; }
};

class LogFileTest : public ::testing::Test {
 protected:
  testing::ScratchDir scratch_{L"orvanth log"};
  fs::path path_ = scratch_.path() / L"RestartOrvanth.log";
  FixedClock clock_;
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

}  // namespace
}  // namespace orvanth
