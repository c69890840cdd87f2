#include "platform/win32/session_lock.h"

namespace orvanth::win32 {
namespace {

class SystemCalls : public MutexCalls {
 public:
  Answer CreateNamedMutex(const std::wstring& name) override {
    // A new mutex leaves the last error as it was: cleared first, so that an old
    // ERROR_ALREADY_EXISTS cannot end the first copy.
    ::SetLastError(ERROR_SUCCESS);
    const HANDLE handle = ::CreateMutexW(nullptr, FALSE, name.c_str());
    return {handle, ::GetLastError()};
  }
};

}  // namespace

MutexCalls& SystemMutexCalls() {
  static SystemCalls calls;
  return calls;
}

SessionLock TakeSessionLock(MutexCalls& calls, const std::wstring& name) {
  const MutexCalls::Answer answer = calls.CreateNamedMutex(name);
  SessionLock lock;
  lock.mutex.reset(answer.handle);
  if (lock.mutex) {
    // A handle with ERROR_ALREADY_EXISTS is a mutex that was there before the
    // call: another copy made it. Any other code means this copy made it.
    if (answer.error == ERROR_ALREADY_EXISTS) {
      lock.mutex.reset();
      lock.decision = StartDecision::kAlreadyRunning;
    } else {
      lock.decision = StartDecision::kFirstCopy;
    }
    return lock;
  }
  if (answer.error == ERROR_ACCESS_DENIED) {
    // The name exists, otherwise the call would have made it, but its security
    // refuses this copy the full access that CreateMutexW asks for: a copy
    // running elevated, or as another user started with "Run as", made it in
    // this session. Opening it with less access would tell nothing more, since
    // its existence is the answer, so this copy ends as for any running copy.
    lock.decision = StartDecision::kAlreadyRunning;
    return lock;
  }
  // Anything else names no running copy: ERROR_INVALID_HANDLE means another
  // program's event, semaphore or section bears the name, and the rest
  // (ERROR_NOT_ENOUGH_MEMORY, ERROR_NO_SYSTEM_RESOURCES, ...) is the system out of
  // something. The program runs without the check: at worst two copies run,
  // where refusing would leave none watching.
  lock.decision = StartDecision::kRunWithoutLock;
  lock.error = answer.error;
  return lock;
}

int RunOncePerSession(MutexCalls& calls, const std::wstring& name, const std::function<void()>& already_running,
                      const std::function<int(const SessionLock&)>& program) {
  const SessionLock lock = TakeSessionLock(calls, name);
  if (lock.decision == StartDecision::kAlreadyRunning) {
    already_running();
    return 0;
  }
  return program(lock);
}

}  // namespace orvanth::win32
