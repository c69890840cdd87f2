#include "test_support.h"

#include <fstream>
#include <sstream>

#include "platform/win32/text.h"

namespace orvanth::testing {

namespace fs = std::filesystem;

fs::path BinDir() { return fs::path(win32::ModulePath()).parent_path(); }
fs::path StandInExe() { return BinDir() / L"OrvanthStudio.exe"; }

ScratchDir::ScratchDir(const std::wstring& name) {
  static int counter = 0;
  path_ = fs::temp_directory_path() /
          (name + L" " + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter));
  fs::remove_all(path_);
  fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

Process::Process(const fs::path& exe, const std::wstring& arguments, const fs::path& cwd) {
  std::wstring command_line = L"\"" + exe.wstring() + L"\" " + arguments;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        cwd.empty() ? nullptr : cwd.c_str(), &si, &pi)) {
    throw std::runtime_error("CreateProcess failed: " + win32::ErrorText(::GetLastError()));
  }
  ::CloseHandle(pi.hThread);
  handle_.reset(pi.hProcess);
  pid_ = pi.dwProcessId;
}

Process::~Process() { Kill(); }

bool Process::Running() const { return handle_ && ::WaitForSingleObject(handle_.get(), 0) == WAIT_TIMEOUT; }

void Process::Kill() {
  if (Running()) {
    ::TerminateProcess(handle_.get(), 1);
    ::WaitForSingleObject(handle_.get(), 5000);
  }
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    Pump(std::chrono::milliseconds(20));
  }
}

void Pump(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  for (;;) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
  }
}

HWND FindTargetWindow() { return ::FindWindowW(L"TOrvanthStudio_Main", nullptr); }

DWORD WindowOwner(HWND window) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  return pid;
}

bool WaitForStudioWindowOf(DWORD pid) {
  return WaitUntil([pid] {
    for (HWND w = FindTargetWindow(); w; w = ::FindWindowExW(nullptr, w, L"TOrvanthStudio_Main", nullptr))
      if (WindowOwner(w) == pid) return true;
    return false;
  });
}

bool ProcessAlive(DWORD pid) {
  win32::UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
  return process && ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

void KillAllTargets() {
  for (int i = 0; i < 50; ++i) {
    HWND window = FindTargetWindow();
    if (!window) return;
    win32::UniqueHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, WindowOwner(window)));
    if (process) {
      ::TerminateProcess(process.get(), 1);
      ::WaitForSingleObject(process.get(), 5000);
    }
    WaitUntil([window] { return !::IsWindow(window); }, std::chrono::seconds(5));
  }
}

std::vector<StandInStart> ReadStandInLog(const fs::path& folder) {
  std::vector<StandInStart> starts;
  std::istringstream lines(ReadFileUtf8(folder / L"stand_in.log"));
  std::string line;
  while (std::getline(lines, line)) {
    const auto bar = line.find('|');
    if (bar == std::string::npos) continue;
    starts.push_back({static_cast<DWORD>(std::stoul(line.substr(0, bar))), win32::Widen(line.substr(bar + 1))});
  }
  return starts;
}

void WriteFileUtf8(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string ReadFileUtf8(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace orvanth::testing
