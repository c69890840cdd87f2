// Whether an installer is at work, as Windows tells it: through a fake that
// answers each step with each error Windows documents for it (Wine refuses no
// named object for its rights, so never says access denied), and through the
// system's calls on a mutex of that name and a file held open for writing.
#include "watch/win32/installer_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/text.h"
#include "test_support.h"

namespace orvanth {
namespace {

using win32::InstallerCalls;

// Answers each open with the error a test gives it (0: a handle), records the
// calls and checks that each handle given is closed.
class FakeInstallerCalls : public InstallerCalls {
 public:
  DWORD mutex_error = ERROR_FILE_NOT_FOUND;
  DWORD file_error = ERROR_SUCCESS;
  std::vector<std::string> calls;
  int open = 0;

  HANDLE OpenMutex(DWORD access, const wchar_t* name, DWORD& error) override {
    EXPECT_EQ(access, static_cast<DWORD>(SYNCHRONIZE)) << "the least right there is";
    EXPECT_STREQ(name, L"Global\\_MSIExecute");
    calls.push_back("mutex");
    error = mutex_error;
    return Given(error, nullptr);
  }
  HANDLE OpenFile(const wchar_t* path, DWORD access, DWORD share, DWORD& error) override {
    EXPECT_EQ(access, static_cast<DWORD>(GENERIC_READ));
    EXPECT_EQ(share, static_cast<DWORD>(FILE_SHARE_READ)) << "refused by any writer";
    calls.push_back("file " + win32::Narrow(path));
    error = file_error;
    return Given(error, INVALID_HANDLE_VALUE);
  }
  void Close(HANDLE handle) override {
    EXPECT_EQ(handle, kHandle);
    --open;
  }

 private:
  inline static const HANDLE kHandle = reinterpret_cast<HANDLE>(0x1234);
  HANDLE Given(DWORD error, HANDLE none) {
    if (error) return none;
    ++open;
    return kHandle;
  }
};

TEST(InstallerCheck, EachAnswerOfTheSystemToTheMutexAndTheFile) {
  const struct {
    const char* step;
    DWORD error;
    bool installer;  // the step's answer: an installer at work
  } cases[] = {
      // The mutex opened: Windows Installer runs.
      {"mutex", ERROR_SUCCESS, true},
      // It exists, and its rights leave this user out (the service's, run as
      // LocalSystem): Windows Installer runs all the same.
      {"mutex", ERROR_ACCESS_DENIED, true},
      // No such mutex: no installation under way.
      {"mutex", ERROR_FILE_NOT_FOUND, false},
      // An object of another type under that name is no installer's.
      {"mutex", ERROR_INVALID_HANDLE, false},
      {"mutex", ERROR_NOT_ENOUGH_MEMORY, false},
      // The file opened to read: no one writes it.
      {"file", ERROR_SUCCESS, false},
      // Another process holds it open for writing, or to delete or rename it.
      {"file", ERROR_SHARING_VIOLATION, true},
      // Not there (between the uninstall and the install), or not this user's to
      // read: the shell tells at the launch what it makes of it.
      {"file", ERROR_FILE_NOT_FOUND, false},
      {"file", ERROR_PATH_NOT_FOUND, false},
      {"file", ERROR_ACCESS_DENIED, false},
      {"file", ERROR_LOCK_VIOLATION, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.step) + " = error " + std::to_string(c.error));
    FakeInstallerCalls fake;
    const bool mutex = std::string(c.step) == "mutex";
    if (mutex) {
      fake.mutex_error = c.error;
      EXPECT_EQ(win32::WindowsInstallerRunning(fake), c.installer);
    } else {
      fake.file_error = c.error;
      EXPECT_EQ(win32::FileOpenForWriting(fake, L"C:\\Orvanth\\OrvanthStudio.exe"), c.installer);
    }
    EXPECT_EQ(fake.calls, std::vector<std::string>{mutex ? "mutex" : "file C:\\Orvanth\\OrvanthStudio.exe"});
    EXPECT_EQ(fake.open, 0) << "a handle left open";
  }
  // No path set: no file to ask of.
  FakeInstallerCalls fake;
  EXPECT_FALSE(win32::FileOpenForWriting(fake, L""));
  EXPECT_TRUE(fake.calls.empty());
}

// The system's calls: a mutex of that name, here made by the test (the
// watchdog's process is another, as Windows Installer's service is), and the
// studio's file held open by a writer.
TEST(InstallerCheck, TheSystemsMutexAndAWritersOpenFile) {
  InstallerCalls& calls = win32::SystemInstallerCalls();
  EXPECT_FALSE(win32::WindowsInstallerRunning(calls));
  const HANDLE mutex = ::CreateMutexW(nullptr, TRUE, L"Global\\_MSIExecute");
  ASSERT_TRUE(mutex) << ::GetLastError();
  EXPECT_TRUE(win32::WindowsInstallerRunning(calls));
  ::CloseHandle(mutex);
  EXPECT_FALSE(win32::WindowsInstallerRunning(calls));

  testing::ScratchDir scratch;
  const std::filesystem::path file = scratch.path() / L"OrvanthStudio.exe";
  const std::wstring path = file.wstring();
  { std::ofstream(file, std::ios::binary) << "MZ"; }
  EXPECT_FALSE(win32::FileOpenForWriting(calls, path));
  // A reader that lets others read and write: no writer.
  HANDLE reader = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(win32::FileOpenForWriting(calls, path));
  ::CloseHandle(reader);
  // An installer writing the file, letting others read it.
  HANDLE writer = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(win32::FileOpenForWriting(calls, path));
  ::CloseHandle(writer);
  EXPECT_FALSE(win32::FileOpenForWriting(calls, path));
  EXPECT_FALSE(win32::FileOpenForWriting(calls, (scratch.path() / L"none.exe").wstring()));
}

}  // namespace
}  // namespace orvanth
