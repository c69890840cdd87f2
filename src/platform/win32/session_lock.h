// One copy per user session: a named mutex in the session's own namespace, made
// by the first copy and held for as long as it runs.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "platform/win32/handles.h"

namespace orvanth::win32 {

// The system's side of the lock. The program uses the real calls; a test puts a
// fake in their place, since Wine does not give every answer Windows gives (a
// mutex made by an elevated copy, which a normal copy may not open).
class MutexCalls {
 public:
  struct Answer {
    HANDLE handle;  // owned by the caller; null when refused
    DWORD error;    // GetLastError() right after the call
  };
  virtual ~MutexCalls() = default;
  // CreateMutexW(nullptr, FALSE, name).
  virtual Answer CreateNamedMutex(const std::wstring& name) = 0;
};

// CreateMutexW itself.
MutexCalls& SystemMutexCalls();

enum class StartDecision {
  // This copy made the mutex: it is the session's watchdog.
  kFirstCopy,
  // Another copy of the session holds the mutex: this one ends at once.
  kAlreadyRunning,
  // The system gave no mutex and named no holder: this copy runs unchecked,
  // since a watchdog that refuses to watch leaves the studio alone.
  kRunWithoutLock,
};

struct SessionLock {
  StartDecision decision = StartDecision::kRunWithoutLock;
  UniqueHandle mutex;  // the first copy's, held while it runs
  DWORD error = 0;     // the system's reason, when the copy runs without the mutex
};

// Asks for the mutex `name` and tells what the answer means for this start.
SessionLock TakeSessionLock(MutexCalls& calls, const std::wstring& name);

// Runs `program` unless another copy of the session already runs; then calls
// `already_running` instead and returns 0, having run nothing of the program.
// The mutex is held while `program` runs.
int RunOncePerSession(MutexCalls& calls, const std::wstring& name, const std::function<void()>& already_running,
                      const std::function<int(const SessionLock&)>& program);

}  // namespace orvanth::win32
