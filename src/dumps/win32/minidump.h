// A minidump written by dbghelp.dll's MiniDumpWriteDump, which every Windows
// from 7 on carries in its system folder: the threads and their stacks, the
// modules, the handles and the threads' information, not the whole memory.
// Written under a temporary name and renamed once whole, so that a dump cut
// short never looks like one; the newest kDumpsKept of the folder kept.
#pragma once

#include <windows.h>
#include <dbghelp.h>

#include <string>
#include <vector>

#include "dumps/dump_names.h"

namespace orvanth::win32 {

// What a dump asks of the system, one call per step: the program uses the
// system's, a test a fake that fails any step as Windows documents it.
class DumpCalls {
 public:
  virtual ~DumpCalls() = default;
  // CreateDirectoryW: ERROR_SUCCESS, ERROR_ALREADY_EXISTS, or the system's reason.
  virtual DWORD MakeFolder(const std::wstring& folder) = 0;
  // OpenProcess(access, FALSE, pid): the handle, or null with the reason in `error`.
  virtual HANDLE Open(DWORD access, DWORD pid, DWORD& error) = 0;
  // QueryFullProcessImageNameW: ERROR_SUCCESS with the process's exe in `path`.
  virtual DWORD ImagePath(HANDLE process, std::wstring& path) = 0;
  // CreateFileW for writing, made anew: the handle, or null with the reason.
  virtual HANDLE Create(const std::wstring& path, DWORD& error) = 0;
  // MiniDumpWriteDump: ERROR_SUCCESS, or GetLastError after it failed, which
  // Windows documents as an HRESULT (0x80070070 for a full disk).
  virtual DWORD Write(HANDLE process, DWORD pid, HANDLE file, MINIDUMP_TYPE type,
                      MINIDUMP_EXCEPTION_INFORMATION* exception) = 0;
  // MoveFileExW(from, to, 0): ERROR_SUCCESS, or the system's reason.
  virtual DWORD Rename(const std::wstring& from, const std::wstring& to) = 0;
  // DeleteFileW; a file that will not go stays.
  virtual void Delete(const std::wstring& path) = 0;
  // The names of the files `folder\*.dmp`.
  virtual std::vector<std::wstring> List(const std::wstring& folder) = 0;
  // CloseHandle.
  virtual void Close(HANDLE handle) = 0;
};

// The system's calls; MiniDumpWriteDump from the system folder's dbghelp.dll,
// loaded at the first call (LoadDumpLibrary loads it ahead).
DumpCalls& SystemDumpCalls();
// Loads dbghelp.dll now: a crash is no time to load a library.
void LoadDumpLibrary();

// The dump's contents: threads, stacks, modules, thread information, and the
// handles when the process's handle may copy them.
inline constexpr MINIDUMP_TYPE kDumpType = static_cast<MINIDUMP_TYPE>(MiniDumpWithThreadInfo | MiniDumpWithHandleData);

// What to dump and where.
struct DumpJob {
  DWORD pid = 0;
  // The current process's handle when the program dumps itself; null: the
  // process `pid` is opened for the dump alone, with the rights it needs.
  HANDLE own = nullptr;
  std::wstring folder;
  std::string word;  // the cause: "hung", "crash"
  DumpStamp at;
  // Where the exception stands, for a dump of the program's own crash.
  EXCEPTION_POINTERS* exception = nullptr;
  DWORD exception_thread = 0;
  // The file name the dump takes when the process's exe cannot be read.
  std::string program = "process";
};

// The dump written (`file`: its name in the folder), or why not (`failure`).
struct DumpWritten {
  std::string file;
  std::string failure;
};

// Writes the dump on the calling thread. `keep`, asked once the file is whole
// and closed, says whether it is still wanted: when not, it is deleted.
// Every handle it opened is closed, and no partial file stays.
DumpWritten WriteDump(DumpCalls& calls, const DumpJob& job, bool (*keep)(void*) = nullptr, void* context = nullptr);

// Writes the dump on a thread of its own and waits for it `wait_ms` at most;
// with `pump`, the calling thread handles its messages meanwhile, so that its
// windows answer. A dump not written by then is abandoned: the thread ends on
// its own and deletes its file, and the failure says so.
DumpWritten WriteDumpOffThread(DumpCalls& calls, const DumpJob& job, DWORD wait_ms, bool pump);

// The local moment now, to the second.
DumpStamp LocalStamp();

}  // namespace orvanth::win32
