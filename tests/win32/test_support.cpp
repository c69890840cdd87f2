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
    // A window whose process has just been ended can outlive it for a moment
    // under Wine, and still name that process's id, which a process started
    // since may have taken: this test's own, at its start. Never that one:
    // the window goes by itself.
    const DWORD owner = WindowOwner(window);
    win32::UniqueHandle process(
        owner == ::GetCurrentProcessId() ? nullptr : ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, owner));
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

PrefixValue::PrefixValue(HKEY root, const wchar_t* path, const wchar_t* name)
    : root_(root), path_(path), name_(name) {
  DWORD bytes = 0;
  if (::RegGetValueW(root_, path_.c_str(), name_.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type_, nullptr, &bytes) !=
      ERROR_SUCCESS) {
    return;
  }
  data_.assign(bytes, 0);
  had_ = ::RegGetValueW(root_, path_.c_str(), name_.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type_,
                        data_.empty() ? nullptr : data_.data(), &bytes) == ERROR_SUCCESS;
  data_.resize(bytes);
}

PrefixValue::~PrefixValue() {
  if (had_) {
    Write(type_, data_.data(), static_cast<DWORD>(data_.size()));
  } else {
    Remove();
  }
}

void PrefixValue::Text(const std::wstring& text) {
  Write(REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void PrefixValue::Number(DWORD n) { Write(REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n); }

void PrefixValue::Remove() { ::RegDeleteKeyValueW(root_, path_.c_str(), name_.c_str()); }

std::optional<DWORD> PrefixValue::NumberNow() const {
  DWORD value = 0;
  DWORD bytes = sizeof value;
  if (::RegGetValueW(root_, path_.c_str(), name_.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &bytes) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

void PrefixValue::Write(DWORD type, const BYTE* data, DWORD size) {
  HKEY key = nullptr;
  if (::RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return;
  }
  ::RegSetValueExW(key, name_.c_str(), 0, type, data, size);
  ::RegCloseKey(key);
}

PrefixKey::PrefixKey(HKEY root, const wchar_t* path) : root_(root), path_(path) {
  HKEY key = nullptr;
  had_ = ::RegOpenKeyExW(root_, path_.c_str(), 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS;
  if (key) ::RegCloseKey(key);
}

PrefixKey::~PrefixKey() {
  if (had_) {
    Make();
  } else {
    Remove();
  }
}

void PrefixKey::Make() {
  HKEY key = nullptr;
  if (::RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
    ::RegCloseKey(key);
  }
}

void PrefixKey::Remove() { ::RegDeleteTreeW(root_, path_.c_str()); }

}  // namespace orvanth::testing
