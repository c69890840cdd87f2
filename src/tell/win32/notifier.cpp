#include "tell/win32/notifier.h"

#include <algorithm>
#include <exception>

#include "platform/win32/handles.h"
#include "platform/win32/text.h"
#include "tell/win32/web_request.h"

namespace orvanth::win32 {

struct Notifier::Shared {
  explicit Shared(Sender send)
      : sender(std::move(send)), outbox([] { return static_cast<std::uint64_t>(::GetTickCount64()); }) {}

  SRWLOCK lock = SRWLOCK_INIT;
  // Wakes the worker (something to send, the close) and the close (a request done).
  CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
  Sender sender;  // the worker's only
  NotifyOutbox outbox;
  HWND window = nullptr;
  UINT message = 0;
  bool stop = false;
  bool busy = false;  // a request is under way
  std::optional<Notification> test;
  std::optional<std::string> test_answer;
  std::vector<std::string> lines;  // the test's, beside the outbox's own
};

namespace {

DWORD WaitMs(std::uint64_t ms) { return static_cast<DWORD>(std::min<std::uint64_t>(ms, INFINITE - 1)); }

WebAnswer SendGuarded(const Notifier::Sender& sender, const WebRequest& request) {
  try {
    return sender(request);
  } catch (const std::exception& e) {
    // Out of memory, as good as: the request counts as one without an answer.
    return WebAnswer{0, ERROR_NOT_ENOUGH_MEMORY, e.what()};
  }
}

// The worker: one request at a time, outside the lock; its answer handed to the
// outbox, and the window's thread told there is news. It owns its share of the
// state, so that a close that does not wait for it frees nothing under it.
DWORD WINAPI Work(void* parameter) {
  const std::unique_ptr<std::shared_ptr<Notifier::Shared>> hold(
      static_cast<std::shared_ptr<Notifier::Shared>*>(parameter));
  Notifier::Shared& s = **hold;
  for (;;) {
    std::optional<NotifyJob> job;
    std::optional<Notification> test;
    {
      Locked locked(s.lock);
      for (;;) {
        if (s.stop) return 0;
        if (s.test) {
          test = std::exchange(s.test, std::nullopt);
          break;
        }
        if ((job = s.outbox.Next())) break;
        const std::optional<std::uint64_t> wait = s.outbox.MsUntilNext();
        ::SleepConditionVariableSRW(&s.changed, &s.lock, wait ? WaitMs(*wait) : INFINITE, 0);
      }
      s.busy = true;
    }
    const WebAnswer answer = SendGuarded(s.sender, test ? test->request : job->request);
    {
      Locked locked(s.lock);
      s.busy = false;
      if (test) {
        s.test_answer = AnswerText(answer);
        s.lines.push_back("Test notification to " + test->address + ": " + *s.test_answer);
      } else {
        s.outbox.Done(job->ticket, answer);
      }
      // Under the lock, which the close takes to let go of the window: never a
      // window gone, whose handle may be another's by now. The close takes the
      // news itself. PostMessageW does not wait.
      if (s.window) ::PostMessageW(s.window, s.message, 0, 0);
    }
    ::WakeAllConditionVariable(&s.changed);
  }
}

}  // namespace

std::string LocalTimeWithOffset() {
  // Both readings from one instant: the offset is the one in force now.
  SYSTEMTIME utc;
  ::GetSystemTime(&utc);
  SYSTEMTIME local = utc;
  if (!::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) ::GetLocalTime(&local);
  auto moment = [](const SYSTEMTIME& t) {
    return EncodeDate(t.wYear, t.wMonth, t.wDay) + EncodeTimeOfDay(t.wHour, t.wMinute, t.wSecond, 0);
  };
  return IsoLocalTime(moment(local), UtcOffsetMinutes(moment(local), moment(utc)));
}

std::string ComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = static_cast<DWORD>(std::size(name));
  // Cannot fail with a buffer of this size; an empty name if it does.
  if (!::GetComputerNameW(name, &size)) return {};
  return Narrow(std::wstring_view(name, size));
}

Notifier::Notifier(Sender sender) : host_(ComputerName()) {
  if (!sender) {
    // Made on the worker only: the session opens at the first request.
    sender = [session = std::make_shared<WebSession>()](const WebRequest& request) {
      return session->Send(request);
    };
  }
  shared_ = std::make_shared<Shared>(std::move(sender));
}

Notifier::~Notifier() {
  // Not closed (the program left by another way): the worker stops at its next
  // look at the state, which it shares.
  {
    Locked locked(shared_->lock);
    shared_->stop = true;
    shared_->window = nullptr;
  }
  Wake();
}

void Notifier::Wake() { ::WakeAllConditionVariable(&shared_->changed); }

NotifyContext Notifier::Context() {
  return NotifyContext{host_, StudioPath(), LocalTimeWithOffset()};
}

std::string Notifier::StudioPath() const {
  // Read from the window only when a template uses it: the read asks the file
  // system, which costs more than the rest of the heartbeat's making.
  return studio_named_ && studio_path_ ? studio_path_() : std::string();
}

void Notifier::Start(NotifyOptions options, HWND window, UINT message, std::function<std::string()> studio_path) {
  options_ = std::move(options);
  studio_path_ = std::move(studio_path);
  studio_named_ = NamesStudio(options_);
  started_ = true;
  const std::vector<std::pair<LogEvent, std::pair<std::string, NotifyContext>>> early = std::move(early_);
  early_.clear();
  if (options_.url.empty() && options_.heartbeat_url.empty() && options_.heartbeat_down_url.empty()) return;
  {
    Locked locked(shared_->lock);
    shared_->window = window;
    shared_->message = message;
  }
  auto* share = new std::shared_ptr<Shared>(shared_);
  const HANDLE thread = ::CreateThread(nullptr, 0, Work, share, 0, nullptr);
  if (!thread) {
    const DWORD error = ::GetLastError();
    delete share;
    Locked locked(shared_->lock);
    shared_->lines.push_back("Notifications are off: the system refused their thread: " + ErrorText(error));
    options_ = {};
    return;
  }
  // Nothing waits for the thread's end: it ends at `stop`, or with the process.
  ::CloseHandle(thread);
  if (!options_.heartbeat_url.empty() || !options_.heartbeat_down_url.empty()) {
    heartbeat_.emplace(options_.heartbeat_minutes, [] { return static_cast<std::uint64_t>(::GetTickCount64()); });
  }
  for (const auto& [kind, told] : early) {
    NotifyContext context = told.second;
    context.studio = StudioPath();
    if (std::optional<Notification> n = notices_.Take(options_, kind, told.first, context, work_)) {
      Locked locked(shared_->lock);
      shared_->outbox.Add(std::move(*n));
    }
  }
  Wake();
}

void Notifier::Notify(LogEvent kind, const std::string& text) {
  if (closed_) return;
  if (!started_) {
    // The start's own events come before the settings are read.
    if (early_.size() < kOutboxCapacity && NotifyEventName(kind)) early_.push_back({kind, {text, Context()}});
    return;
  }
  if (options_.url.empty()) return;
  std::optional<Notification> n = notices_.Take(options_, kind, text, Context(), work_);
  if (!n) return;
  {
    Locked locked(shared_->lock);
    shared_->outbox.Add(std::move(*n));
  }
  Wake();
}

void Notifier::StudioWorks(const StudioWork& work) {
  work_ = work;
  if (!heartbeat_ || closed_) return;
  const Beat beat = heartbeat_->Tick(work.Works());
  if (beat == Beat::kNone) return;
  // A beat down tells the state that made it; a studio that works again at
  // the same tick beats up at the next.
  std::optional<Notification> n = HeartbeatNotification(options_, Context(), work);
  if (!n) return;
  {
    Locked locked(shared_->lock);
    shared_->outbox.AddHeartbeat(std::move(*n));
  }
  Wake();
}

std::size_t Notifier::Waiting() const {
  Locked locked(shared_->lock);
  return shared_->outbox.Waiting();
}

std::uint64_t Notifier::Dropped() const {
  Locked locked(shared_->lock);
  return shared_->outbox.Dropped();
}

void Notifier::SendTest() {
  if (!CanTest() || closed_) return;
  std::optional<Notification> test = TestNotification(options_, Context());
  if (!test) return;
  {
    Locked locked(shared_->lock);
    shared_->test = std::move(test);
  }
  Wake();
}

Notifier::News Notifier::TakeNews() {
  News news;
  Locked locked(shared_->lock);
  news.lines = shared_->outbox.TakeLines();
  news.events = shared_->outbox.TakeEvents();
  news.lines.insert(news.lines.end(), shared_->lines.begin(), shared_->lines.end());
  shared_->lines.clear();
  news.test_answer = std::exchange(shared_->test_answer, std::nullopt);
  return news;
}

std::vector<std::string> Notifier::Close(std::uint32_t ms) {
  if (closed_) return {};
  closed_ = true;
  Shared& s = *shared_;
  const std::uint64_t deadline = ::GetTickCount64() + ms;
  std::vector<std::string> lines;
  {
    Locked locked(s.lock);
    s.outbox.BeginClose();
    s.test.reset();
    ::WakeAllConditionVariable(&s.changed);
    // Until nothing is under way or due, or the time is up.
    for (std::uint64_t now = ::GetTickCount64(); (s.busy || s.outbox.MsUntilNext()) && now < deadline;
         now = ::GetTickCount64()) {
      ::SleepConditionVariableSRW(&s.changed, &s.lock, WaitMs(deadline - now), 0);
    }
    lines = s.outbox.TakeLines();
    // The close tells no event of the notifications' own: nothing is sent after it.
    for (auto& [kind, line] : s.outbox.TakeEvents()) lines.push_back(std::move(line));
    lines.insert(lines.end(), s.lines.begin(), s.lines.end());
    s.lines.clear();
    if (std::optional<std::string> unsent = s.outbox.CloseLine()) lines.push_back(std::move(*unsent));
    abandoned_ = s.busy;
    s.stop = true;
    s.window = nullptr;
  }
  Wake();
  return lines;
}

}  // namespace orvanth::win32
