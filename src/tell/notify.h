// Notifications to a web address: what a studio PC tells someone who is not at
// it (a chat, a push service, a heartbeat monitor). This unit makes the request
// for an event: its name, the placeholders of the [Notify] section filled in,
// the method and the content type. When requests go out, and what the log says
// of them, is notify_outbox's; the request itself is made on Windows by
// tell/win32/web_request.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/moment.h"
#include "tell/activity_log.h"
#include "tell/event_report.h"
#include "tell/studio_work.h"
#include "tell/web_request.h"

namespace orvanth {

// The {event} of the system menu's test notification, and of the heartbeat.
inline constexpr char kTestEventName[] = "test";
inline constexpr char kHeartbeatEventName[] = "heartbeat";

// The short English name of an event kind, its {event}, as its row (tell/cause)
// has it: "crashed", "relaunched", "daily-restart", ...; none for a note, which
// is never sent.
std::optional<std::string_view> NotifyEventName(LogEvent kind);

// True for the {event} of a kind of news: "crashed", "pc-screen-lock".
bool IsNotifyEventName(std::string_view word);

// The {level} of an event type: "error", "warning" or "information".
std::string_view NotifyLevelName(EventType type);
// The level a word of [Notify] Events names, in any case; none for another word.
std::optional<EventType> NotifyLevelNamed(std::string_view word);

// Which events are sent ([Notify] Events): by their level, and by their name
// ({event}), each left out by a name with "-" in front:
// "error,warning,-pc-screen-lock,started". The test notification passes any.
struct NotifyLevels {
  bool error = true;
  bool warning = true;
  bool information = false;
  std::vector<std::string> names;    // sent whatever their level
  std::vector<std::string> without;  // never sent, whatever their level (a level's name: that level)
  bool Pass(EventType type) const;
  bool Pass(EventType type, std::string_view name) const;
  friend bool operator==(const NotifyLevels&, const NotifyLevels&) = default;
};

inline constexpr unsigned kDefaultHeartbeatMinutes = 5;

// The [Notify] section as taken at start (settings/notify_options reads it):
// a part refused there is empty here, and so off.
struct NotifyOptions {
  std::string url;            // http:// or https://, with placeholders; empty: no notifications
  std::string body;           // with placeholders; empty: a GET, else a POST
  NotifyLevels levels;        // which events are sent
  std::string heartbeat_url;  // http:// or https://, with placeholders; empty: no heartbeat
  // Called in the heartbeat's place while the studio does not work; empty: no
  // call then, the monitor hears nothing.
  std::string heartbeat_down_url;
  unsigned heartbeat_minutes = kDefaultHeartbeatMinutes;
};

// Whether any address or the body names {studio}: the studio's path is read
// from the window for a notification only then, since reading it asks the file
// system whether the text names a file.
bool NamesStudio(const NotifyOptions& options);

// What each notification says besides its event, given by whoever makes it at
// the moment of the event.
struct NotifyContext {
  std::string host;    // {host}: the computer's name
  std::string studio;  // {studio}: the studio's path
  std::string time;    // {time}: the local time, as IsoLocalTime makes it
};

// The values of the placeholders of one notification, as they are: escaped
// only as they are put in (ExpandPlaceholders).
struct NotifyValues {
  std::string text;   // {text}: the log line's text
  std::string event;  // {event}: NotifyEventName, "test" or "heartbeat"
  std::string id;     // {id}: the event log's ID; empty for the test and the heartbeat
  std::string level;  // {level}: NotifyLevelName
  std::string host;   // {host}
  std::string time;   // {time}
  std::string studio; // {studio}
  std::string status; // {status}: "up" or "down": whether the studio works
  std::string state;  // {state}: the studio's state in words: "works", "hung: no answer for 42 s"
  std::string opened; // {opened}: for an event that ends a trouble, the trouble's {event}
};

// How a value is written where a placeholder stood.
enum class Escaping {
  kUrl,   // percent-encoded as UTF-8; A-Z a-z 0-9 - . _ ~ kept
  kJson,  // as a JSON string's content: " \ and U+0000 to U+001F escaped, the rest kept
  kText,  // as it is
};

// `pattern` with each of {text} {event} {id} {level} {host} {time} {studio}
// {status} {state} {opened} replaced by its value, written as `escaping` says. Any other brace stays as it
// is ("{{text}}" keeps its outer braces), and a value is never expanded again.
std::string ExpandPlaceholders(std::string_view pattern, const NotifyValues& values, Escaping escaping);
// Each byte but the unreserved ones (A-Z a-z 0-9 - . _ ~) as %XX.
std::string PercentEncoded(std::string_view text);
// `text` as a JSON string's content (without the quotes): \" \\ \n \r \t \b \f,
// any other control character as \u00xx; every other byte as it is.
std::string JsonEscaped(std::string_view text);

// True when a body template is JSON: it begins, after spaces, tabs and line
// breaks, with "[" or with a "{" that does not open one of the placeholders
// (Body={text} is text, as a push service wants it).
bool IsJsonBody(std::string_view body);
// "application/json; charset=utf-8" for a JSON body, "text/plain; charset=utf-8" for another.
std::string ContentTypeFor(std::string_view body);

// The local time in ISO 8601 with its offset from UTC, to the second:
// IsoLocalTime(<2026-12-15 03:00:05>, 180) == "2026-12-15T03:00:05+03:00";
// an offset of 0 gives "+00:00".
std::string IsoLocalTime(Moment local, int utc_offset_minutes);
// The local time's offset from UTC in whole minutes, from the same instant read
// both ways (GetLocalTime and GetSystemTime).
int UtcOffsetMinutes(Moment local, Moment utc);

// A URL as the log may show it: its scheme and host (with a port), and "/…"
// for a path, without a user and password, the path itself, the query or the
// fragment, which hold tokens (a bot's /bot<token>/, a webhook's secret):
// "https://user:pw@hc.example:8443/ping/abc?rid=1#x" -> "https://hc.example:8443/…".
// Text that is no URL loses the same parts.
std::string AddressForLog(std::string_view url);
// True for an http:// or https:// URL (the scheme in any case) with a host, and a
// port, when one is given, from 1 to 65535.
bool IsWebAddress(std::string_view url);

// A request ready to be made, with what the log and the close say of it.
struct Notification {
  std::string event;    // its {event}
  std::string time;     // its {time}
  std::string address;  // AddressForLog of its URL template
  WebRequest request;
};

// The placeholders' values of an event; none for a note. `work` is the
// studio's state at the moment, `opened` the trouble the event ends.
std::optional<NotifyValues> EventValues(LogEvent kind, const std::string& text, const NotifyContext& context,
                                        const StudioWork& work = {}, std::string_view opened = {});
// The request of `values` to options.url: a GET of the expanded URL, or, with a
// body, a POST of the body expanded as JSON or as text.
Notification MakeNotification(const NotifyOptions& options, const NotifyValues& values);

// The notification of an event told to the log, when one is sent for it: a URL
// is set, the kind has a name, and it passes the Events filter.
std::optional<Notification> EventNotification(const NotifyOptions& options, LogEvent kind, const std::string& text,
                                              const NotifyContext& context, const StudioWork& work = {});

// The events told to the log, made into notifications, so that a trouble that
// opens also closes: the end of a trouble (its row's closed_by) is sent whenever
// its opening was sent, whatever Events says, and every end names its opening
// in {opened}. One per program, on the window's thread.
class EventNotices {
 public:
  std::optional<Notification> Take(const NotifyOptions& options, LogEvent kind, const std::string& text,
                                   const NotifyContext& context, const StudioWork& work = {});

 private:
  struct Opened {
    std::string name;  // the opening's {event}
    bool sent = false;
  };
  // By the kind that ends it: a trouble open now.
  std::vector<std::pair<LogEvent, Opened>> open_;
};
// The system menu's test notification: {event} "test", {level} "information",
// {id} empty, {text} "Проверочное уведомление RestartOrvanth с <host>"; sent
// whatever Events says. None without a URL.
std::optional<Notification> TestNotification(const NotifyOptions& options, const NotifyContext& context);
// The heartbeat: a GET of the expanded heartbeat URL (no body, never a POST),
// {event} "heartbeat", {level} "information", {id} empty. While the studio
// works: to HeartbeatUrl, {status} "up", {text} "The studio runs"; else to
// HeartbeatDownUrl, {status} "down", {text} "The studio does not work: " and
// its state. None without the address the state calls for.
std::optional<Notification> HeartbeatNotification(const NotifyOptions& options, const NotifyContext& context,
                                                  const StudioWork& work);

// What the test item's box shows of an answer: "HTTP 200", or the system's
// reason when none came.
std::string AnswerText(const WebAnswer& answer);

// Where the events told to the log go to be sent: the program's outbox, under
// its lock, with the moment's context.
class NotifySink {
 public:
  virtual ~NotifySink() = default;
  virtual void Notify(LogEvent kind, const std::string& text) = 0;
};

// The activity log that also notifies: every event to `log` first, then each
// one of a kind with a name (NotifyEventName) to `sink`. Lines of kNote, and so
// the notifications' own lines, never go out.
class NotifyingLog : public ActivityLog {
 public:
  NotifyingLog(ActivityLog& log, NotifySink& sink) : log_(log), sink_(sink) {}
  void Write(const std::string& event) override { log_.Write(event); }
  void Tell(LogEvent kind, const std::string& event) override;

 private:
  ActivityLog& log_;
  NotifySink& sink_;
};

}  // namespace orvanth
