#include "dumps/win32/minidump.h"

#include "platform/path.h"
#include "platform/win32/system_library.h"
#include "platform/win32/text.h"

namespace orvanth::win32 {
namespace {

using MiniDumpWriteDumpFn = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                          PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

// dbghelp.dll from the system folder by its whole path.
MiniDumpWriteDumpFn DumpFunction() {
  static const MiniDumpWriteDumpFn function = [] {
    DWORD error = 0;
    const HMODULE dbghelp = LoadSystemLibrary(L"dbghelp.dll", error);
    return dbghelp ? reinterpret_cast<MiniDumpWriteDumpFn>(
                         reinterpret_cast<void*>(::GetProcAddress(dbghelp, "MiniDumpWriteDump")))
                   : MiniDumpWriteDumpFn{};
  }();
  return function;
}

class SystemCalls : public DumpCalls {
 public:
  DWORD MakeFolder(const std::wstring& folder) override {
    return ::CreateDirectoryW(folder.c_str(), nullptr) ? ERROR_SUCCESS : ::GetLastError();
  }
  HANDLE Open(DWORD access, DWORD pid, DWORD& error) override {
    const HANDLE process = ::OpenProcess(access, FALSE, pid);
    error = process ? ERROR_SUCCESS : ::GetLastError();
    return process;
  }
  DWORD ImagePath(HANDLE process, std::wstring& path) override {
    wchar_t text[MAX_PATH * 2];
    DWORD size = MAX_PATH * 2;
    if (!::QueryFullProcessImageNameW(process, 0, text, &size)) return ::GetLastError();
    path.assign(text, size);
    return ERROR_SUCCESS;
  }
  HANDLE Create(const std::wstring& path, DWORD& error) override {
    const HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    error = file == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
  }
  DWORD Write(HANDLE process, DWORD pid, HANDLE file, MINIDUMP_TYPE type,
              MINIDUMP_EXCEPTION_INFORMATION* exception) override {
    const MiniDumpWriteDumpFn write = DumpFunction();
    if (!write) return ERROR_PROC_NOT_FOUND;
    // dbghelp's functions are single-threaded: one dump at a time. A studio's
    // dump abandoned after its wait may still be running; the crash's own dump
    // does not wait behind it (it goes without), a later studio's dump does.
    static SRWLOCK one_at_a_time = SRWLOCK_INIT;
    if (exception) {
      if (!::TryAcquireSRWLockExclusive(&one_at_a_time)) return ERROR_BUSY;
    } else {
      ::AcquireSRWLockExclusive(&one_at_a_time);
    }
    const BOOL written = write(process, pid, file, type, exception, nullptr, nullptr);
    const DWORD error = written ? ERROR_SUCCESS : ::GetLastError();
    ::ReleaseSRWLockExclusive(&one_at_a_time);
    return written ? ERROR_SUCCESS : error ? error : ERROR_GEN_FAILURE;
  }
  DWORD Rename(const std::wstring& from, const std::wstring& to) override {
    return ::MoveFileExW(from.c_str(), to.c_str(), 0) ? ERROR_SUCCESS : ::GetLastError();
  }
  void Delete(const std::wstring& path) override { ::DeleteFileW(path.c_str()); }
  std::vector<std::wstring> List(const std::wstring& folder) override {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((folder + L"\\*.dmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
  }
  void Close(HANDLE handle) override { ::CloseHandle(handle); }
};

// MiniDumpWriteDump's last error is an HRESULT; one that wraps a system error
// code is told as that code's text.
DWORD SystemCode(DWORD error) { return (error & 0xFFFF0000u) == 0x80070000u ? (error & 0xFFFFu) : error; }

// The rights a dump needs of the process, and to copy its handles' information.
constexpr DWORD kDumpRights = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;

// Closes a handle of the steps' on every path.
struct Closer {
  DumpCalls& calls;
  HANDLE handle = nullptr;
  ~Closer() { reset(); }
  void reset() {
    if (handle) calls.Close(handle);
    handle = nullptr;
  }
};

}  // namespace

DumpCalls& SystemDumpCalls() {
  static SystemCalls calls;
  return calls;
}

void LoadDumpLibrary() { DumpFunction(); }

DumpStamp LocalStamp() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

DumpWritten WriteDump(DumpCalls& calls, const DumpJob& job, bool (*keep)(void*), void* context) {
  if (const DWORD error = calls.MakeFolder(job.folder); error != ERROR_SUCCESS && error != ERROR_ALREADY_EXISTS) {
    return {{}, "the folder " + Narrow(job.folder) + " could not be made: " + ErrorText(error)};
  }
  Closer opened{calls};
  HANDLE process = job.own;
  MINIDUMP_TYPE type = kDumpType;
  if (!process) {
    DWORD error = ERROR_SUCCESS;
    opened.handle = calls.Open(kDumpRights | PROCESS_DUP_HANDLE, job.pid, error);
    if (!opened.handle && error == ERROR_ACCESS_DENIED) {
      // The handles' information needs the right to copy them; without it the
      // rest of the dump still tells where the threads stand.
      opened.handle = calls.Open(kDumpRights, job.pid, error);
      type = static_cast<MINIDUMP_TYPE>(type & ~MiniDumpWithHandleData);
    }
    if (!opened.handle) return {{}, "its process could not be opened for a dump: " + ErrorText(error)};
    process = opened.handle;
  }
  std::wstring image;
  const std::string program = calls.ImagePath(process, image) == ERROR_SUCCESS ? Narrow(image) : job.program;
  const std::string file = DumpFileName(program, job.pid, job.at, job.word);
  const std::wstring path = job.folder + L"\\" + Widen(file);
  const std::wstring unfinished = path + L".tmp";

  DWORD error = ERROR_SUCCESS;
  Closer written{calls, calls.Create(unfinished, error)};
  if (!written.handle) return {{}, "the file " + Narrow(unfinished) + " could not be made: " + ErrorText(error)};
  MINIDUMP_EXCEPTION_INFORMATION where{job.exception_thread, job.exception, FALSE};
  error = calls.Write(process, job.pid, written.handle, type, job.exception ? &where : nullptr);
  written.reset();
  opened.reset();
  if (error != ERROR_SUCCESS) {
    calls.Delete(unfinished);
    return {{}, "MiniDumpWriteDump failed: " + ErrorText(SystemCode(error))};
  }
  if (keep && !keep(context)) {
    calls.Delete(unfinished);
    return {{}, "abandoned"};
  }
  if (const DWORD refused = calls.Rename(unfinished, path); refused != ERROR_SUCCESS) {
    calls.Delete(unfinished);
    return {{}, "the dump could not be named " + file + ": " + ErrorText(refused)};
  }
  // The newest dumps stay; only files named as dumps are ever deleted.
  std::vector<std::string> names;
  for (const std::wstring& name : calls.List(job.folder)) names.push_back(Narrow(name));
  for (const std::string& old : DumpsToDelete(names)) calls.Delete(job.folder + L"\\" + Widen(old));
  return {file, {}};
}

namespace {

// What the waiting thread and the dump's thread share. Whoever lets go of it
// last frees it, so that a thread that outlives its wait finds it still there.
struct Shared {
  LONG owners = 2;
  // kWriting, then kKept (the dump's thread took it) or kAbandoned (the wait did).
  LONG state = 0;
  DumpCalls* calls = nullptr;
  DumpJob job;
  DumpWritten written;
  HANDLE done = nullptr;
};
constexpr LONG kWriting = 0;
constexpr LONG kKept = 1;
constexpr LONG kAbandoned = 2;

void LetGo(Shared* shared) {
  if (::InterlockedDecrement(&shared->owners) != 0) return;
  ::CloseHandle(shared->done);
  delete shared;
}

bool KeepIfStillWaited(void* context) {
  return ::InterlockedCompareExchange(&static_cast<Shared*>(context)->state, kKept, kWriting) == kWriting;
}

DWORD WINAPI DumpThread(void* context) {
  Shared* shared = static_cast<Shared*>(context);
  shared->written = WriteDump(*shared->calls, shared->job, KeepIfStillWaited, shared);
  ::SetEvent(shared->done);
  LetGo(shared);
  return 0;
}

// Waits for `event` at most `wait_ms`, handling the thread's messages the
// while: sent messages, posted ones, painting, timers. A tick that a timer runs
// here does nothing (WatchdogTicker); a quit asked for meanwhile is posted
// again once the wait is over, for the program's own loop. The user's input and
// the commands (a menu item, a button) stay in the queue until the wait is
// over: one of them could open a box, whose own loop would hold the wait past
// its time.
constexpr DWORD kHandled = QS_POSTMESSAGE | QS_SENDMESSAGE | QS_TIMER | QS_PAINT;

// The next message that the wait handles: any but the user's input (the mouse
// on the window and its frame, the keyboard) and the commands.
bool PeekHandled(MSG& msg) {
  constexpr struct {
    UINT first, last;
  } kRanges[] = {
      {0, WM_NCMOUSEMOVE - 1},
      {WM_NCXBUTTONDBLCLK + 1, WM_KEYFIRST - 1},
      {WM_KEYLAST + 1, WM_COMMAND - 1},
      {WM_SYSCOMMAND + 1, WM_MOUSEFIRST - 1},
      {WM_MOUSELAST + 1, 0xFFFFFFFF},
  };
  for (const auto& range : kRanges) {
    if (::PeekMessageW(&msg, nullptr, range.first, range.last, PM_REMOVE)) return true;
  }
  return false;
}

bool WaitHandlingMessages(HANDLE event, DWORD wait_ms) {
  const ULONGLONG until = ::GetTickCount64() + wait_ms;
  bool quit = false;
  WPARAM quit_code = 0;
  bool done = false;
  for (;;) {
    const ULONGLONG now = ::GetTickCount64();
    const DWORD left = now >= until ? 0 : static_cast<DWORD>(until - now);
    const DWORD woke = quit ? ::WaitForSingleObject(event, left)
                            : ::MsgWaitForMultipleObjectsEx(1, &event, left, kHandled, 0);
    if (woke == WAIT_OBJECT_0) {
      done = true;
      break;
    }
    if (quit || woke != WAIT_OBJECT_0 + 1) break;  // the time is up
    MSG msg;
    while (!quit && PeekHandled(msg)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        quit_code = msg.wParam;
        break;
      }
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  if (quit) ::PostQuitMessage(static_cast<int>(quit_code));
  return done;
}

}  // namespace

DumpWritten WriteDumpOffThread(DumpCalls& calls, const DumpJob& job, DWORD wait_ms, bool pump) {
  Shared* shared = new Shared;
  shared->calls = &calls;
  shared->job = job;
  shared->done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!shared->done) {
    const DWORD error = ::GetLastError();
    delete shared;
    return {{}, "no event to wait on: " + ErrorText(error)};
  }
  const HANDLE thread = ::CreateThread(nullptr, 0, DumpThread, shared, 0, nullptr);
  if (!thread) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(shared->done);
    delete shared;
    return {{}, "no thread to write it: " + ErrorText(error)};
  }
  ::CloseHandle(thread);
  const bool done = pump ? WaitHandlingMessages(shared->done, wait_ms)
                         : ::WaitForSingleObject(shared->done, wait_ms) == WAIT_OBJECT_0;
  DumpWritten written;
  if (!done && ::InterlockedCompareExchange(&shared->state, kAbandoned, kWriting) == kWriting) {
    // The thread deletes its file when it finishes.
    written.failure = "not written within " + std::to_string(wait_ms / 1000) + " s";
  } else {
    // Written whole: only its renaming is left, which is not abandoned halfway.
    if (!done) ::WaitForSingleObject(shared->done, INFINITE);
    written = shared->written;
  }
  LetGo(shared);
  return written;
}

}  // namespace orvanth::win32
