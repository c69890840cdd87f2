// The program's notifications on Windows: the outbox (tell/notify_outbox)
// under one lock, and a worker thread of its own that makes one request at a
// time (tell/win32/web_request), so that the window's thread never waits on
// the network. The window's thread adds events, heartbeats and the menu's test,
// and writes to the log what the worker's answers made of them, when the worker
// posts it the news; the worker touches neither the log nor any window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tell/notify.h"
#include "tell/notify_outbox.h"
#include "tell/web_request.h"

namespace orvanth::win32 {

class Notifier : public NotifySink {
 public:
  // Makes one request and waits for its answer, on the worker thread.
  using Sender = std::function<WebAnswer(const WebRequest&)>;
  // What the close allows the events still waiting, at most.
  static constexpr std::uint32_t kCloseMs = 2000;

  // `sender` empty: the system's (a WinHTTP session, opened at the first request).
  explicit Notifier(Sender sender = {});
  ~Notifier() override;
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  // [Notify] as read at start; the news is posted to `window` as `message`;
  // `studio_path` gives the {studio} of the moment. Events told before wait for
  // this, and then go as the options say. The worker starts here, when there is
  // anything to send.
  void Start(NotifyOptions options, HWND window, UINT message, std::function<std::string()> studio_path);

  // An event told to the log (NotifyingLog): queued when the options send it.
  void Notify(LogEvent kind, const std::string& text) override;
  // Each tick: whether the studio works, for the heartbeat and for the
  // {status} and {state} of the events that follow.
  void StudioWorks(const StudioWork& work);

  // The notifications waiting, and those dropped since the start (a full
  // queue, or tried for 24 hours): for the metrics.
  std::size_t Waiting() const;
  std::uint64_t Dropped() const;

  // Whether the menu's test can be sent: an address is set.
  bool CanTest() const { return started_ && !options_.url.empty(); }
  // The menu's test, sent ahead of the events waiting; its answer comes with the news.
  void SendTest();

  // What the worker has for the window's thread, taken on `message`: the lines
  // for the log, in order, and the test's answer once it came ("HTTP 200", or
  // the system's reason).
  struct News {
    std::vector<std::string> lines;
    std::vector<std::pair<LogEvent, std::string>> events;  // news with a kind of its own
    std::optional<std::string> test_answer;
  };
  News TakeNews();

  // The program closes: the events waiting are sent, each tried once, for at
  // most `ms`; the lines for the log come back, the last naming what is left
  // unsent. A request under way is not waited for past that: the worker is left
  // to the end of the process, and nothing it holds is freed under it.
  // Once: a second close returns nothing.
  std::vector<std::string> Close(std::uint32_t ms = kCloseMs);
  // True when the close left a request under way: the worker is then inside the
  // system's network calls, and the process is best ended without running the
  // libraries' own ends (ExitProcess), which could wait on a lock it holds.
  bool Abandoned() const { return abandoned_; }

  // What the window's thread and the worker share, under its lock.
  struct Shared;

 private:
  NotifyContext Context();
  std::string StudioPath() const;
  void Wake();

  std::shared_ptr<Shared> shared_;
  bool started_ = false;
  bool closed_ = false;
  bool abandoned_ = false;
  NotifyOptions options_;
  std::function<std::string()> studio_path_;
  bool studio_named_ = false;  // a template names {studio}: the path is read
  std::optional<HeartbeatRule> heartbeat_;
  StudioWork work_;
  EventNotices notices_;
  std::string host_;
  // Events told before Start, with their moment's context.
  std::vector<std::pair<LogEvent, std::pair<std::string, NotifyContext>>> early_;
};

// The local time of now in ISO 8601 with its offset: {time}.
std::string LocalTimeWithOffset();
// The computer's name: {host}.
std::string ComputerName();

}  // namespace orvanth::win32
