// The dumps: each step of a dump refused as Windows documents it, through a fake
// of DumpCalls (a table of step x error: the failure told, no handle left open,
// no partial file left); the newest five kept; a dump off the window's thread
// that the window's messages go on being handled beside, and one abandoned
// after its time; and a real dump of the stand-in studio.
#include "dumps/win32/minidump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "platform/win32/text.h"
#include "test_support.h"

namespace orvanth::win32 {
namespace {

using testing::Process;
using testing::ScratchDir;

// A disk and processes in memory; each step refused with a chosen error.
struct FakeDumpCalls : DumpCalls {
  std::map<std::string, DWORD> refuse;  // step -> error
  DWORD refuse_full_rights = 0;         // the open with PROCESS_DUP_HANDLE only
  std::set<std::wstring> files;         // file names in the folder
  std::set<HANDLE> open;                // handles not closed yet
  std::vector<std::string> steps;
  DWORD rights = 0;
  MINIDUMP_TYPE type{};
  std::uintptr_t next = 0x100;
  std::map<HANDLE, std::wstring> file_of;
  // Runs inside the dump's write, on the dump's thread.
  std::function<void()> while_writing;

  DWORD Refused(const std::string& step) {
    steps.push_back(step);
    const auto it = refuse.find(step);
    return it == refuse.end() ? ERROR_SUCCESS : it->second;
  }
  HANDLE NewHandle() {
    const HANDLE h = reinterpret_cast<HANDLE>(next += 4);
    open.insert(h);
    return h;
  }
  static std::wstring Name(const std::wstring& path) { return path.substr(path.rfind(L'\\') + 1); }

  DWORD MakeFolder(const std::wstring&) override { return Refused("folder"); }
  HANDLE Open(DWORD access, DWORD, DWORD& error) override {
    rights = access;
    error = Refused("open");
    if (!error && (access & PROCESS_DUP_HANDLE)) error = refuse_full_rights;
    return error ? nullptr : NewHandle();
  }
  DWORD ImagePath(HANDLE, std::wstring& path) override {
    path = L"C:\\Program Files\\Orvanth\\OrvanthStudio.exe";
    return Refused("image");
  }
  HANDLE Create(const std::wstring& path, DWORD& error) override {
    error = Refused("create");
    if (error) return nullptr;
    files.insert(Name(path));
    const HANDLE h = NewHandle();
    file_of[h] = Name(path);
    return h;
  }
  DWORD Write(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE dump_type, MINIDUMP_EXCEPTION_INFORMATION*) override {
    type = dump_type;
    if (while_writing) while_writing();
    return Refused("write");
  }
  DWORD Rename(const std::wstring& from, const std::wstring& to) override {
    if (const DWORD error = Refused("rename")) return error;
    files.erase(Name(from));
    files.insert(Name(to));
    return ERROR_SUCCESS;
  }
  void Delete(const std::wstring& path) override {
    steps.push_back("delete " + Narrow(Name(path)));
    files.erase(Name(path));
  }
  std::vector<std::wstring> List(const std::wstring&) override {
    steps.push_back("list");
    std::vector<std::wstring> dumps;
    for (const std::wstring& name : files) {
      if (name.size() > 4 && name.substr(name.size() - 4) == L".dmp") dumps.push_back(name);
    }
    return dumps;
  }
  void Close(HANDLE handle) override { EXPECT_EQ(open.erase(handle), 1u) << "closed twice or never opened"; }
};

DumpJob StudioJob() {
  DumpJob job;
  job.pid = 4120;
  job.folder = L"C:\\Tools\\Dumps";
  job.word = "hung";
  job.at = {2026, 12, 17, 3, 15, 2};
  job.program = "studio";
  return job;
}

constexpr char kFile[] = "OrvanthStudio-4120-20261217-031502-hung.dmp";
// HRESULT_FROM_WIN32, as MiniDumpWriteDump's last error comes.
constexpr DWORD FromWin32(DWORD code) { return 0x80070000u | code; }

TEST(DumpSteps, EachStepRefusedIsToldAndLeavesNoHandleAndNoFile) {
  const struct {
    const char* step;
    DWORD error;
    std::string failure;  // empty: written
  } cases[] = {
      {"folder", ERROR_ALREADY_EXISTS, ""},
      {"folder", ERROR_ACCESS_DENIED, "the folder C:\\Tools\\Dumps could not be made: " + ErrorText(ERROR_ACCESS_DENIED)},
      {"folder", ERROR_PATH_NOT_FOUND, "the folder C:\\Tools\\Dumps could not be made: " + ErrorText(ERROR_PATH_NOT_FOUND)},
      {"open", ERROR_ACCESS_DENIED, "its process could not be opened for a dump: " + ErrorText(ERROR_ACCESS_DENIED)},
      {"open", ERROR_INVALID_PARAMETER, "its process could not be opened for a dump: " + ErrorText(ERROR_INVALID_PARAMETER)},
      {"image", ERROR_ACCESS_DENIED, ""},  // named "studio-..." instead
      {"create", ERROR_DISK_FULL,
       "the file C:\\Tools\\Dumps\\" + std::string(kFile) + ".tmp could not be made: " + ErrorText(ERROR_DISK_FULL)},
      {"create", ERROR_ACCESS_DENIED,
       "the file C:\\Tools\\Dumps\\" + std::string(kFile) + ".tmp could not be made: " + ErrorText(ERROR_ACCESS_DENIED)},
      {"write", FromWin32(ERROR_DISK_FULL), "MiniDumpWriteDump failed: " + ErrorText(ERROR_DISK_FULL)},
      {"write", FromWin32(ERROR_PARTIAL_COPY), "MiniDumpWriteDump failed: " + ErrorText(ERROR_PARTIAL_COPY)},
      {"write", ERROR_ACCESS_DENIED, "MiniDumpWriteDump failed: " + ErrorText(ERROR_ACCESS_DENIED)},
      {"write", static_cast<DWORD>(E_OUTOFMEMORY), "MiniDumpWriteDump failed: " + ErrorText(static_cast<DWORD>(E_OUTOFMEMORY))},
      {"rename", ERROR_ACCESS_DENIED,
       "the dump could not be named " + std::string(kFile) + ": " + ErrorText(ERROR_ACCESS_DENIED)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.step) + " " + std::to_string(c.error));
    FakeDumpCalls calls;
    calls.files = {L"notes.txt"};
    calls.refuse[c.step] = c.error;
    const DumpWritten written = WriteDump(calls, StudioJob());
    EXPECT_EQ(written.failure, c.failure);
    EXPECT_TRUE(calls.open.empty()) << "a handle left open";
    std::set<std::wstring> left = {L"notes.txt"};
    if (c.failure.empty()) left.insert(Widen(written.file));
    EXPECT_EQ(calls.files, left) << "a partial file left, or another deleted";
    if (c.failure.empty()) {
      EXPECT_EQ(written.file, std::string(c.step) == "image" ? "studio-4120-20261217-031502-hung.dmp" : kFile);
    }
  }
}

// A studio whose handles may not be copied (PROCESS_DUP_HANDLE refused) is
// dumped without its handles' information; with the right, with it.
TEST(DumpSteps, WithoutTheRightToCopyHandlesTheDumpGoesWithoutThem) {
  FakeDumpCalls full;
  EXPECT_EQ(WriteDump(full, StudioJob()).file, kFile);
  EXPECT_EQ(full.rights, DWORD{PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_DUP_HANDLE});
  EXPECT_EQ(full.type, kDumpType);

  FakeDumpCalls limited;
  limited.refuse_full_rights = ERROR_ACCESS_DENIED;
  EXPECT_EQ(WriteDump(limited, StudioJob()).file, kFile);
  EXPECT_EQ(limited.rights, DWORD{PROCESS_QUERY_INFORMATION | PROCESS_VM_READ});
  EXPECT_EQ(limited.type, MiniDumpWithThreadInfo);
  EXPECT_TRUE(limited.open.empty());
}

// After a dump, the newest five dumps of the folder stay; nothing else goes.
TEST(DumpSteps, TheNewestFiveStay) {
  FakeDumpCalls calls;
  calls.files = {L"OrvanthStudio-1-20261201-000000-hung.dmp", L"OrvanthStudio-2-20261202-000000-hung.dmp",
                 L"RestartOrvanth-3-20261203-000000-crash.dmp", L"OrvanthStudio-4-20261204-000000-memory.dmp",
                 L"OrvanthStudio-5-20261205-000000-blocked.dmp", L"OrvanthStudio-6-20261206-000000-hung.dmp",
                 L"mine.dmp", L"notes.txt"};
  EXPECT_EQ(WriteDump(calls, StudioJob()).file, kFile);
  EXPECT_EQ(calls.files, (std::set<std::wstring>{L"RestartOrvanth-3-20261203-000000-crash.dmp",
                                                 L"OrvanthStudio-4-20261204-000000-memory.dmp",
                                                 L"OrvanthStudio-5-20261205-000000-blocked.dmp",
                                                 L"OrvanthStudio-6-20261206-000000-hung.dmp", Widen(kFile),
                                                 L"mine.dmp", L"notes.txt"}));
}

// A window of this thread, which the dump's thread asks a question of while it
// writes: answered only if the waiting thread handles its messages.
TEST(DumpOffThread, TheWindowsThreadHandlesItsMessagesWhileTheDumpIsWritten) {
  const HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  FakeDumpCalls calls;
  bool answered = false;
  calls.while_writing = [&] {
    DWORD_PTR result = 0;
    answered = ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result) != 0;
  };
  const DumpWritten written = WriteDumpOffThread(calls, StudioJob(), 20000, true);
  EXPECT_EQ(written.file, kFile);
  EXPECT_TRUE(answered);
  ::DestroyWindow(window);
}

// A dump not written within its time is abandoned: the wait returns saying so,
// and the thread, once its write returns, deletes its file; nothing is named.
TEST(DumpOffThread, ADumpPastItsTimeIsAbandonedAndItsFileDeleted) {
  testing::ScratchDir scratch;
  const HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const HANDLE finished = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  struct Calls : FakeDumpCalls {
    HANDLE finished = nullptr;
    void Delete(const std::wstring& path) override {
      FakeDumpCalls::Delete(path);
      ::SetEvent(finished);
    }
  };
  auto* calls = new Calls;  // never freed: the thread may still be returning from its last call
  calls->finished = finished;
  calls->while_writing = [release] { ::WaitForSingleObject(release, INFINITE); };
  const DumpWritten written = WriteDumpOffThread(*calls, StudioJob(), 50, true);
  EXPECT_EQ(written.file, "");
  EXPECT_EQ(written.failure, "not written within 0 s");
  ::SetEvent(release);
  ASSERT_EQ(::WaitForSingleObject(finished, 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(calls->files.empty()) << "the late file deleted, never renamed";
  EXPECT_EQ(std::count(calls->steps.begin(), calls->steps.end(), "rename"), 0);
  ::CloseHandle(release);
  ::CloseHandle(finished);
}

// A real dump of the stand-in studio by the system's calls, from a thread of
// its own while this thread handles its messages: named as the program names
// dumps, a minidump ("MDMP"), the newest five kept, other files left alone. The
// CPU time this thread spent meanwhile is printed.
TEST(DumpOffThread, TheStandInStudioIsDumpedIntoTheFolder) {
  ScratchDir scratch;
  const std::filesystem::path folder = scratch.path() / "Dumps";
  std::filesystem::create_directories(folder);
  for (const char* old : {"OrvanthStudio-1-20200101-000000-hung.dmp", "OrvanthStudio-2-20200102-000000-hung.dmp",
                          "OrvanthStudio-3-20200103-000000-hung.dmp", "OrvanthStudio-4-20200104-000000-hung.dmp",
                          "OrvanthStudio-5-20200105-000000-hung.dmp", "keep.txt"}) {
    std::ofstream(folder / old) << "old";
  }
  Process studio(testing::StandInExe(), L"", scratch.path());
  ASSERT_TRUE(testing::WaitForStudioWindowOf(studio.pid()));

  DumpJob job;
  job.pid = studio.pid();
  job.folder = folder.wstring();
  job.word = "hung";
  job.at = LocalStamp();
  FILETIME created, ended, kernel0, user0, kernel1, user1;
  ::GetThreadTimes(::GetCurrentThread(), &created, &ended, &kernel0, &user0);
  const ULONGLONG started = ::GetTickCount64();
  const DumpWritten written = WriteDumpOffThread(SystemDumpCalls(), job, kStudioDumpMs, true);
  const ULONGLONG took = ::GetTickCount64() - started;
  ::GetThreadTimes(::GetCurrentThread(), &created, &ended, &kernel1, &user1);
  auto ms = [](const FILETIME& t) { return (ULARGE_INTEGER{{t.dwLowDateTime, t.dwHighDateTime}}.QuadPart) / 10000; };
  std::printf("dump of the stand-in: %llu ms in all, this thread busy %llu ms\n", took,
              ms(kernel1) + ms(user1) - ms(kernel0) - ms(user0));

  ASSERT_EQ(written.failure, "");
  EXPECT_EQ(written.file, DumpFileName("OrvanthStudio.exe", studio.pid(), job.at, "hung"));
  std::ifstream dump(folder / written.file, std::ios::binary);
  char signature[4] = {};
  dump.read(signature, 4);
  EXPECT_EQ(std::string(signature, 4), "MDMP");
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"OrvanthStudio-2-20200102-000000-hung.dmp",
                                         "OrvanthStudio-3-20200103-000000-hung.dmp",
                                         "OrvanthStudio-4-20200104-000000-hung.dmp",
                                         "OrvanthStudio-5-20200105-000000-hung.dmp", written.file, "keep.txt"}));
  EXPECT_TRUE(studio.Running());
}

}  // namespace
}  // namespace orvanth::win32
