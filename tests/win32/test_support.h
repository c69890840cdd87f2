// Helpers for the Windows-side tests: scratch folders, the stand-in studio
// program, and waiting with the message loop running.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/errors.h"
#include "platform/win32/handles.h"

namespace orvanth::testing {

// Collects the errors that event handlers raise instead of showing them in a
// box. The handler that was there before is back when the object goes, even
// when the test fails.
class CapturedErrors {
 public:
  CapturedErrors() {
    previous_ = win32::SetExceptionHandler([this](const std::exception& e) { messages.push_back(e.what()); });
  }
  ~CapturedErrors() { win32::SetExceptionHandler(std::move(previous_)); }
  CapturedErrors(const CapturedErrors&) = delete;
  CapturedErrors& operator=(const CapturedErrors&) = delete;
  std::vector<std::string> messages;

 private:
  win32::ExceptionHandler previous_;
};

// The folder of the running test program; the stand-in and the program sit beside it.
std::filesystem::path BinDir();
std::filesystem::path StandInExe();

// A fresh folder under the temporary folder, removed with all it holds.
class ScratchDir {
 public:
  explicit ScratchDir(const std::wstring& name = L"orvanth test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A process started by a test, ended when the object goes.
class Process {
 public:
  Process(const std::filesystem::path& exe, const std::wstring& arguments, const std::filesystem::path& cwd);
  ~Process();
  Process(Process&&) = default;
  DWORD pid() const { return pid_; }
  HANDLE handle() const { return handle_.get(); }
  bool Running() const;
  void Kill();

 private:
  win32::UniqueHandle handle_;
  DWORD pid_ = 0;
};

// Runs the thread's message loop until `done` holds or the time is up.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(15));
// Runs the message loop for the given time.
void Pump(std::chrono::milliseconds time);

HWND FindTargetWindow();
DWORD WindowOwner(HWND window);
// True once process `pid` shows a studio window (within WaitUntil's default time).
bool WaitForStudioWindowOf(DWORD pid);
bool ProcessAlive(DWORD pid);
// Ends every process that shows a studio window, and waits until none is left.
void KillAllTargets();

struct StandInStart {
  DWORD pid;
  std::wstring cwd;
};
// The starts that stand_in.log in `folder` records.
std::vector<StandInStart> ReadStandInLog(const std::filesystem::path& folder);

void WriteFileUtf8(const std::filesystem::path& file, const std::string& text);
std::string ReadFileUtf8(const std::filesystem::path& file);

// A registry value of the test's Wine prefix (which every test shares), set for
// one test and taken back as it was when the object goes.
class PrefixValue {
 public:
  PrefixValue(HKEY root, const wchar_t* path, const wchar_t* name);
  ~PrefixValue();
  PrefixValue(const PrefixValue&) = delete;
  PrefixValue& operator=(const PrefixValue&) = delete;
  void Text(const std::wstring& text);
  void Number(DWORD n);
  void Remove();
  // The value as a DWORD; none when it is not there or of another type.
  std::optional<DWORD> NumberNow() const;

 private:
  void Write(DWORD type, const BYTE* data, DWORD size);
  HKEY root_;
  std::wstring path_;
  std::wstring name_;
  bool had_ = false;
  DWORD type_ = REG_NONE;
  std::vector<BYTE> data_;
};

// A key that counts by being there (HKLM\...\RebootRequired), made or removed
// for one test and taken back when the object goes.
class PrefixKey {
 public:
  PrefixKey(HKEY root, const wchar_t* path);
  ~PrefixKey();
  PrefixKey(const PrefixKey&) = delete;
  PrefixKey& operator=(const PrefixKey&) = delete;
  void Make();
  void Remove();

 private:
  HKEY root_;
  std::wstring path_;
  bool had_ = false;
};

}  // namespace orvanth::testing
