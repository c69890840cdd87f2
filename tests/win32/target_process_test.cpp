#include "restart/win32/target_process.h"

#include <gtest/gtest.h>

#include "platform/win32/text.h"
#include "test_support.h"

namespace orvanth {
namespace {

using namespace std::chrono_literals;
using testing::KillAllTargets;
using testing::Process;
using testing::ScratchDir;
using testing::StandInExe;
using testing::WaitUntil;
namespace fs = std::filesystem;

class TargetControl : public ::testing::Test {
 protected:
  // A copy of the stand-in in the scratch folder, so that its log stays there.
  void SetUp() override {
    KillAllTargets();
    fs::copy_file(StandInExe(), stand_in_);
  }
  void TearDown() override { KillAllTargets(); }

  Process StartStandIn(const std::wstring& arguments = L"") {
    Process p(stand_in_, arguments, scratch_.path());
    EXPECT_TRUE(WaitUntil([&] {
      for (HWND w = testing::FindTargetWindow(); w; w = ::FindWindowExW(nullptr, w, L"TOrvanthStudio_Main", nullptr))
        if (testing::WindowOwner(w) == p.pid()) return true;
      return false;
    })) << "the stand-in showed no window";
    return p;
  }

  ScratchDir scratch_;
  fs::path stand_in_ = scratch_.path() / L"OrvanthStudio.exe";
};

TEST_F(TargetControl, CloseEndsTheOwnerWithExitCodeZeroWhateverTheTitle) {
  for (const wchar_t* title : {L"Orvanth Studio - project.orv", L"\"\""}) {
    SCOPED_TRACE(win32::Narrow(title));
    Process target = StartStandIn(std::wstring(L"--title ") + title);
    EXPECT_TRUE(TargetWindowExists());
    EXPECT_EQ(TargetProcessId(), target.pid());
    const TargetEnd end = CloseOrvanthProcess();
    EXPECT_EQ(end.pid, target.pid());
    EXPECT_EQ(end.failure, "");
    ASSERT_EQ(::WaitForSingleObject(target.handle(), 10000), WAIT_OBJECT_0);
    DWORD code = 99;
    ::GetExitCodeProcess(target.handle(), &code);
    EXPECT_EQ(code, 0u);
  }
}

TEST_F(TargetControl, CloseIgnoresOtherClassesAndAbsentTargets) {
  EXPECT_EQ(CloseOrvanthProcess().pid, 0u);  // nothing there: nothing happens
  Process other(stand_in_, L"--class TOrvanthStudio_Other --title TOrvanthStudio_Main", scratch_.path());
  ASSERT_TRUE(WaitUntil([] { return ::FindWindowW(L"TOrvanthStudio_Other", nullptr) != nullptr; }));
  EXPECT_FALSE(TargetWindowExists());
  CloseOrvanthProcess();
  testing::Pump(300ms);
  EXPECT_TRUE(other.Running());
}

TEST_F(TargetControl, CloseEndsOnlyOneOfTwoInstances) {
  Process first = StartStandIn();
  Process second = StartStandIn();
  CloseOrvanthProcess();
  ASSERT_TRUE(WaitUntil([&] { return !first.Running() || !second.Running(); }, 10s));
  testing::Pump(300ms);
  EXPECT_NE(first.Running(), second.Running());
  EXPECT_TRUE(TargetWindowExists());
}

TEST_F(TargetControl, StartOpensTheFileInItsFolder) {
  const fs::path folder = scratch_.path() / L"Orvanth Студия";
  fs::create_directories(folder);
  fs::copy_file(stand_in_, folder / L"OrvanthStudio.exe");
  const std::string path = win32::Narrow((folder / L"OrvanthStudio.exe").wstring());
  EXPECT_EQ(LaunchOrvanth(nullptr, path).result, LaunchResult::kLaunched);
  ASSERT_TRUE(WaitUntil([] { return TargetWindowExists(); })) << path;
  const auto starts = testing::ReadStandInLog(folder);
  ASSERT_EQ(starts.size(), 1u);
  // The working folder is the folder part with its backslash, which the system reports without it.
  std::wstring expected = folder.wstring();
  EXPECT_EQ(starts[0].cwd, expected);
}

TEST_F(TargetControl, StartLaunchesNothingForFoldersEmptyOrMissingPaths) {
  const std::string folder = win32::Narrow(scratch_.path().wstring());
  // The shell itself would start the stand-in for the name without its extension
  // (it tries ".exe"), and would open the folders: only the test for an existing
  // file keeps these from launching anything.
  const std::string without_extension = folder + "\\OrvanthStudio";
  for (const std::string& path : {without_extension, folder, folder + "\\", std::string(), folder + "\\Missing.exe"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(LaunchOrvanth(nullptr, path).result, LaunchResult::kNoFile);
  }
  testing::Pump(1500ms);
  EXPECT_FALSE(TargetWindowExists());
  EXPECT_TRUE(testing::ReadStandInLog(scratch_.path()).empty());
}

}  // namespace
}  // namespace orvanth
