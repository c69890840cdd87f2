#include "watch/win32/target_process.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "platform/win32/text.h"
#include "test_support.h"
#include "watch/win32/studio_watch.h"

namespace orvanth {
namespace {

using namespace std::chrono_literals;
using testing::KillAllTargets;
using testing::Process;
using testing::ScratchDir;
using testing::StandInExe;
using testing::WaitUntil;
namespace fs = std::filesystem;


// Watches, from a thread of its own, for a visible top-level window of any
// process that was not there when it started (a box or prompt of the shell, or
// an "Open with" dialog in a helper process), notes its class and closes it, so
// that a call that would wait for a click returns and the test can tell.
class NewWindowWatch {
 public:
  NewWindowWatch() : before_(VisibleTopLevelWindows()), thread_([this] { Watch(); }) {}
  ~NewWindowWatch() {
    stop_ = true;
    thread_.join();
  }
  NewWindowWatch(const NewWindowWatch&) = delete;
  NewWindowWatch& operator=(const NewWindowWatch&) = delete;

  // The classes of the new windows seen so far, e.g. "#32770" for a dialog box.
  std::vector<std::string> Seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  static std::set<HWND> VisibleTopLevelWindows() {
    std::set<HWND> windows;
    ::EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
          if (::IsWindowVisible(w)) reinterpret_cast<std::set<HWND>*>(lp)->insert(w);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
  }
  void Watch() {
    std::set<HWND> noted;
    while (!stop_) {
      for (const HWND w : VisibleTopLevelWindows()) {
        if (before_.count(w) || noted.count(w)) continue;
        // The studio's stand-in is no box; the tests that launch it look for it themselves.
        wchar_t name[128] = {};
        ::GetClassNameW(w, name, 128);
        if (std::wstring(name) == L"TOrvanthStudio_Main") continue;
        noted.insert(w);
        {
          std::lock_guard lock(mutex_);
          seen_.push_back(win32::Narrow(name));
        }
        ::PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
        ::PostMessageW(w, WM_CLOSE, 0, 0);
      }
      std::this_thread::sleep_for(20ms);
    }
  }

  const std::set<HWND> before_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> seen_;
  std::thread thread_;
};

// A visible top-level window of this thread, standing in for the program's own:
// the owner of whatever the shell might show.
class OwnerWindow {
 public:
  OwnerWindow()
      : window_(::CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                  nullptr, nullptr, nullptr)) {}
  ~OwnerWindow() { ::DestroyWindow(window_); }
  OwnerWindow(const OwnerWindow&) = delete;
  OwnerWindow& operator=(const OwnerWindow&) = delete;
  HWND get() const { return window_; }

 private:
  HWND window_;
};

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
    EXPECT_TRUE(testing::WaitForStudioWindowOf(p.pid())) << "the stand-in showed no window";
    return p;
  }

  // The end of a tick's restart: the window found, its process followed, ended.
  TargetEnd CloseFound() {
    studio_.Follow(FindStudioWindow());
    return CloseOrvanthProcess(studio_);
  }

  ScratchDir scratch_;
  fs::path stand_in_ = scratch_.path() / L"OrvanthStudio.exe";
  StudioProcess studio_{SystemProcessCalls(), nullptr, 0};
};

TEST_F(TargetControl, CloseEndsTheOwnerWithExitCodeZeroWhateverTheTitle) {
  for (const wchar_t* title : {L"Orvanth Studio - project.orv", L"\"\""}) {
    SCOPED_TRACE(win32::Narrow(title));
    Process target = StartStandIn(std::wstring(L"--title ") + title);
    EXPECT_TRUE((FindStudioWindow().window != 0));
    EXPECT_EQ(FindStudioWindow().pid, target.pid());
    const TargetEnd end = CloseFound();
    EXPECT_EQ(end.pid, target.pid());
    EXPECT_EQ(end.failure, "");
    ASSERT_EQ(::WaitForSingleObject(target.handle(), 10000), WAIT_OBJECT_0);
    DWORD code = 99;
    ::GetExitCodeProcess(target.handle(), &code);
    EXPECT_EQ(code, 0u);
  }
}

TEST_F(TargetControl, CloseIgnoresOtherClassesAndAbsentTargets) {
  EXPECT_EQ(CloseFound().pid, 0u);  // nothing there: nothing happens
  Process other(stand_in_, L"--class TOrvanthStudio_Other --title TOrvanthStudio_Main", scratch_.path());
  ASSERT_TRUE(WaitUntil([] { return ::FindWindowW(L"TOrvanthStudio_Other", nullptr) != nullptr; }));
  EXPECT_FALSE((FindStudioWindow().window != 0));
  CloseFound();
  testing::Pump(300ms);
  EXPECT_TRUE(other.Running());
}

TEST_F(TargetControl, CloseEndsOnlyOneOfTwoInstances) {
  Process first = StartStandIn();
  Process second = StartStandIn();
  CloseFound();
  ASSERT_TRUE(WaitUntil([&] { return !first.Running() || !second.Running(); }, 10s));
  testing::Pump(300ms);
  EXPECT_NE(first.Running(), second.Running());
  EXPECT_TRUE((FindStudioWindow().window != 0));
}

TEST_F(TargetControl, StartOpensTheFileInItsFolder) {
  const fs::path folder = scratch_.path() / L"Orvanth Студия";
  fs::create_directories(folder);
  fs::copy_file(stand_in_, folder / L"OrvanthStudio.exe");
  const std::string path = win32::Narrow((folder / L"OrvanthStudio.exe").wstring());
  EXPECT_EQ(LaunchOrvanth(nullptr, path).result, LaunchResult::kLaunched);
  ASSERT_TRUE(WaitUntil([] { return (FindStudioWindow().window != 0); })) << path;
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
  EXPECT_FALSE((FindStudioWindow().window != 0));
  EXPECT_TRUE(testing::ReadStandInLog(scratch_.path()).empty());
}

TEST_F(TargetControl, StartShowsNothingWhenTheShellRefuses) {
  // A file of a type with no program to open it, and an .exe that is no program.
  const struct {
    const char* name;
    const wchar_t* file;
    const char* content;
  } cases[] = {
      {"no association", L"Studio.orvanth-unknown-type", "project"},
      {"not a program", L"Broken.exe", "this is no program"},
  };
  OwnerWindow owner;
  ASSERT_TRUE(owner.get());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = scratch_.path() / c.file;
    testing::WriteFileUtf8(file, c.content);
    NewWindowWatch watch;
    const LaunchOutcome outcome = LaunchOrvanth(owner.get(), win32::Narrow(file.wstring()));
    testing::Pump(1500ms);
    EXPECT_EQ(outcome.result, LaunchResult::kRefused);
    EXPECT_NE(outcome.failure, "");
    EXPECT_NE(outcome.failure, "no reason given");
    EXPECT_EQ(outcome.failure.find("successfully"), std::string::npos) << outcome.failure;
    EXPECT_EQ(watch.Seen(), std::vector<std::string>()) << "the shell showed a window of its own";
  }
  EXPECT_FALSE((FindStudioWindow().window != 0));
}

TEST(ShellRefusalReason, TheLastErrorFirstThenTheShellsAnswer) {
  const struct {
    DWORD last_error;
    INT_PTR shell_answer;
    std::string expected;
  } cases[] = {
      {ERROR_ACCESS_DENIED, SE_ERR_NOASSOC, win32::ErrorText(ERROR_ACCESS_DENIED)},
      {ERROR_BAD_EXE_FORMAT, 0, win32::ErrorText(ERROR_BAD_EXE_FORMAT)},
      {0, SE_ERR_FNF, win32::ErrorText(ERROR_FILE_NOT_FOUND)},
      {0, SE_ERR_PNF, win32::ErrorText(ERROR_PATH_NOT_FOUND)},
      {0, SE_ERR_ACCESSDENIED, win32::ErrorText(ERROR_ACCESS_DENIED)},
      {0, SE_ERR_OOM, win32::ErrorText(ERROR_NOT_ENOUGH_MEMORY)},
      {0, ERROR_BAD_FORMAT, win32::ErrorText(ERROR_BAD_FORMAT)},
      {0, SE_ERR_SHARE, win32::ErrorText(ERROR_SHARING_VIOLATION)},
      {0, SE_ERR_ASSOCINCOMPLETE, win32::ErrorText(ERROR_NO_ASSOCIATION)},
      {0, SE_ERR_NOASSOC, win32::ErrorText(ERROR_NO_ASSOCIATION)},
      {0, SE_ERR_DDETIMEOUT, win32::ErrorText(ERROR_DDE_FAIL)},
      {0, SE_ERR_DDEFAIL, win32::ErrorText(ERROR_DDE_FAIL)},
      {0, SE_ERR_DDEBUSY, win32::ErrorText(ERROR_DDE_FAIL)},
      {0, SE_ERR_DLLNOTFOUND, win32::ErrorText(ERROR_DLL_NOT_FOUND)},
      // Nothing said: not the system's text for 0, "The operation completed successfully."
      {0, 0, "no reason given"},
      {0, 17, "no reason given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.last_error) + ", " + std::to_string(c.shell_answer));
    EXPECT_EQ(ShellRefusalReason(c.last_error, c.shell_answer), c.expected);
  }
}

}  // namespace
}  // namespace orvanth
