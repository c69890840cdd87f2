/*
 * Turns a logged event, a test or a heartbeat into a ready web request by filling placeholders in
 * the configured URL and body. EventNotices::Take handles the end of a trouble itself and leaves
 * other events to EventNotification, which filters them and collects their values through
 * EventValues. The test and the heartbeat build their own values, and every route meets in
 * MakeNotification, where the method and the escaping are chosen. Values stay raw until
 * ExpandPlaceholders writes them. The state kept between calls is the list of open troubles in
 * EventNotices, so Take has to see events in the order they happen. NotifyingLog passes events on
 * to a sink after logging them.
 */
#include "tell/notify.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace orvanth {

std::optional<std::string_view> NotifyEventName(LogEvent kind) {
  const EventRow* row = EventRowOf(kind);
  if (!row) return std::nullopt;
  return row->notify_name;
}

// Event names come from two tables, the causes and the other events, so both are searched. The
// comparison is exact, case included, unlike that of level names. The test and heartbeat constants
// are not consulted here.
bool IsNotifyEventName(std::string_view word) {
  for (const CauseRow& row : kCauseRows) {
    if (row.event.notify_name == word) return true;
  }
  for (const EventRow& row : kOtherEventRows) {
    if (row.notify_name == word) return true;
  }
  return false;
}

// Information is the fallback after the switch, so the function returns a name on every path. The
// names are lower case, and Pass compares them exactly with the entries of `without`.
std::string_view NotifyLevelName(EventType type) {
  switch (type) {
    case EventType::kError:
      return "error";
    case EventType::kWarning:
      return "warning";
    case EventType::kInformation:
      break;
  }
  return "information";
}

// The order of the checks sets the precedence: an exclusion beats a name, and a name beats the
// level switches. With "started" in `names`, an information event of that name passes though
// `information` is false; with "information" in `without` as well, it is refused, because the
// first loop also compares the level's name.
bool NotifyLevels::Pass(EventType type, std::string_view name) const {
  for (const std::string& left_out : without) {
    if (left_out == name || left_out == NotifyLevelName(type)) return false;
  }
  for (const std::string& named : names) {
    if (named == name) return true;
  }
  return Pass(type);
}

bool NotifyLevels::Pass(EventType type) const {
  switch (type) {
    case EventType::kError:
      return error;
    case EventType::kWarning:
      return warning;
    case EventType::kInformation:
      break;
  }
  return information;
}

namespace {

struct Placeholder {
  std::string_view name;  // with its braces
  // A pointer to a member, so that one table serves every NotifyValues object: ExpandPlaceholders
  // applies it to the values it was given.
  std::string NotifyValues::*value;
};

// The count must match the rows. Too small a number does not compile; too large a one leaves an
// entry with an empty name, which any text begins with, so a plain brace would be taken for a
// placeholder with no member behind it. The order of the rows is free, since each name ends in its
// closing brace and none is the beginning of another.
constexpr std::array<Placeholder, 10> kPlaceholders{{
    {"{text}", &NotifyValues::text},
    {"{event}", &NotifyValues::event},
    {"{id}", &NotifyValues::id},
    {"{level}", &NotifyValues::level},
    {"{host}", &NotifyValues::host},
    {"{time}", &NotifyValues::time},
    {"{studio}", &NotifyValues::studio},
    {"{status}", &NotifyValues::status},
    {"{state}", &NotifyValues::state},
    {"{opened}", &NotifyValues::opened},
}};

// The placeholder that `text` begins with, if any.
const Placeholder* PlaceholderAt(std::string_view text) {
  for (const Placeholder& p : kPlaceholders) {
    if (text.starts_with(p.name)) return &p;
  }
  return nullptr;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Changes ASCII letters alone and ignores the locale, so the bytes of UTF-8 characters pass
// through unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// A URL's parts, as far as the log and the check need them.
struct UrlParts {
  std::string_view scheme;     // empty without "://"
  std::string_view authority;  // without the user and password
  std::string_view path;       // up to the query or the fragment
};

UrlParts SplitUrl(std::string_view url) {
  UrlParts parts;
  const std::size_t scheme_end = url.find("://");
  std::string_view rest = url;
  if (scheme_end != std::string_view::npos) {
    parts.scheme = url.substr(0, scheme_end);
    rest = url.substr(scheme_end + 3);
  }
  // Cut before the slash and the "@" are looked for, so that either one inside a query or a
  // fragment does not move the end of the authority or pass for the end of a password.
  rest = rest.substr(0, rest.find_first_of("?#"));
  // Without a slash find gives npos, and the minimum turns that into the whole length: all of
  // `rest` is the authority and the path is empty.
  const std::size_t authority_end = std::min(rest.find('/'), rest.size());
  parts.authority = rest.substr(0, authority_end);
  parts.path = rest.substr(authority_end);
  // The last "@" is the one that counts, so a password that itself holds an "@" is removed whole.
  if (const std::size_t at = parts.authority.rfind('@'); at != std::string_view::npos) {
    parts.authority.remove_prefix(at + 1);
  }
  return parts;
}

}  // namespace

std::optional<EventType> NotifyLevelNamed(std::string_view word) {
  for (const EventType type : {EventType::kError, EventType::kWarning, EventType::kInformation}) {
    if (SameLetters(word, NotifyLevelName(type))) return type;
  }
  return std::nullopt;
}

std::string PercentEncoded(std::string_view text) {
  std::string encoded;
  encoded.reserve(text.size());
  for (const char c : text) {
    if (IsUnreserved(c)) {
      encoded += c;
    } else {
      // A plain char may be signed, and a byte from 0x80 up would then give a negative index into
      // kHexDigits. Through unsigned char the byte 0xD0 splits into 13 and 0 and is written "%D0".
      const auto byte = static_cast<unsigned char>(c);
      encoded += '%';
      encoded += kHexDigits[byte >> 4];
      encoded += kHexDigits[byte & 0x0F];
    }
  }
  return encoded;
}

std::string JsonEscaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '"':
        escaped += "\\\"";
        break;
      case '\\':
        escaped += "\\\\";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\b':
        escaped += "\\b";
        break;
      case '\f':
        escaped += "\\f";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          const auto byte = static_cast<unsigned char>(c);
          escaped += "\\u00";
          escaped += kHexDigits[byte >> 4];
          escaped += Lower(kHexDigits[byte & 0x0F]);
        } else {
          // UTF-8 as it is, Cyrillic and characters beyond the BMP included:
          // JSON is UTF-8 here, and needs no \u escape for them.
          escaped += c;
        }
    }
  }
  return escaped;
}

// Makes one pass over the pattern and appends values to a separate string that is not scanned
// again, so a log text that contains "{host}" is sent with those very characters.
std::string ExpandPlaceholders(std::string_view pattern, const NotifyValues& values, Escaping escaping) {
  std::string expanded;
  expanded.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size();) {
    // At "{{text}}" the first brace begins no known name and is copied alone; the next position
    // matches "{text}", and the last brace is copied in its turn. An unknown name such as "{foo}"
    // goes through character by character.
    const Placeholder* p = pattern[i] == '{' ? PlaceholderAt(pattern.substr(i)) : nullptr;
    if (!p) {
      expanded += pattern[i++];
      continue;
    }
    const std::string& value = values.*(p->value);
    switch (escaping) {
      case Escaping::kUrl:
        expanded += PercentEncoded(value);
        break;
      case Escaping::kJson:
        expanded += JsonEscaped(value);
        break;
      case Escaping::kText:
        expanded += value;
        break;
    }
    i += p->name.size();
  }
  return expanded;
}

// Judges the template before its values are put in, so what an event's text begins with cannot
// change the content type or the escaping. `{"a":"{text}"}` and `[{text}]` are JSON, `{text}` is
// not, and an empty or blank body is not either.
bool IsJsonBody(std::string_view body) {
  const std::size_t start = body.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  body.remove_prefix(start);
  return body.front() == '[' || (body.front() == '{' && !PlaceholderAt(body));
}

std::string ContentTypeFor(std::string_view body) {
  return IsJsonBody(body) ? "application/json; charset=utf-8" : "text/plain; charset=utf-8";
}

std::string IsoLocalTime(Moment local, int utc_offset_minutes) {
  std::string text = FormatMoment(local);
  // In "2026-12-15 03:00:05" the character at index 10 is the space between date and time; the
  // check leaves text of another shape as it is.
  if (text.size() > 10 && text[10] == ' ') text[10] = 'T';
  const int minutes = utc_offset_minutes < 0 ? -utc_offset_minutes : utc_offset_minutes;
  // The sign is written apart, so the digits come from the absolute value. For -210 the minutes
  // are 210: the hours give 0 and 3, 210 % 60 / 10 gives 3 and 210 % 10 gives 0, which makes
  // "-03:30". The last digit needs no % 60, since 60 is a multiple of 10. The closing zeros end
  // the string for the append below.
  char offset[8] = {utc_offset_minutes < 0 ? '-' : '+',
                    static_cast<char>('0' + minutes / 600 % 10),
                    static_cast<char>('0' + minutes / 60 % 10),
                    ':',
                    static_cast<char>('0' + minutes % 60 / 10),
                    static_cast<char>('0' + minutes % 10),
                    '\0',
                    '\0'};
  return text + offset;
}

// A Moment counts days, so a difference of 0.125 is 180 minutes. Rounding, where a plain cast
// would truncate, keeps a result such as 179.9999 from becoming 179.
int UtcOffsetMinutes(Moment local, Moment utc) { return static_cast<int>(std::lround((local - utc) * 24 * 60)); }

std::string AddressForLog(std::string_view url) {
  const UrlParts parts = SplitUrl(url);
  std::string shown;
  // Looks for the separator itself and not for a filled scheme, so the "://" of text that begins
  // with it is still shown.
  if (url.find("://") != std::string_view::npos) shown.append(parts.scheme).append("://");
  // The host is shown with its port. A path of "/" alone is also shown as it is, since it has
  // nothing to hide; a longer one is replaced.
  shown.append(parts.authority);
  // Chats and monitors keep their tokens in the path as often as in the query
  // (a bot's /bot<token>/, a webhook's secret, a check's id): the path is only
  // said to be there.
  return shown.append(parts.path.size() > 1 ? std::string_view("/…") : parts.path);
}

bool IsWebAddress(std::string_view url) {
  const UrlParts parts = SplitUrl(url);
  if (!SameLetters(parts.scheme, "http") && !SameLetters(parts.scheme, "https")) return false;
  std::string_view host = parts.authority;
  std::string_view port;
  if (host.starts_with('[')) {
    // An IPv6 address: [::1] or [::1]:8080.
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    if (close + 1 < host.size()) {
      if (host[close + 1] != ':') return false;
      port = host.substr(close + 2);
      if (port.empty()) return false;
    }
    // The brackets stay part of the host, so a size of 2 or less is "[]" with no address inside.
    // What stands between them is not examined.
    host = host.substr(0, close + 1);
    if (host.size() <= 2) return false;
  } else if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
    if (port.empty()) return false;
  }
  if (host.empty()) return false;
  if (port.empty()) return true;
  // Five digits are enough for 65535, and the limit keeps `number` at 99999 or less, so the sum
  // below cannot overflow.
  if (port.size() > 5) return false;
  long number = 0;
  for (const char c : port) {
    // This also refuses a second colon: in "h:1:2" the first colon ends the host, and the port is
    // then "1:2".
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  return number >= 1 && number <= 65535;
}

bool NamesStudio(const NotifyOptions& options) {
  // The heartbeat's addresses count too, as they are filled from the same context. A new template
  // that goes through ExpandPlaceholders must be added here, or its {studio} may be filled without
  // the path having been read.
  for (const std::string* pattern : {&options.url, &options.body, &options.heartbeat_url, &options.heartbeat_down_url}) {
    if (pattern->find("{studio}") != std::string::npos) return true;
  }
  return false;
}

namespace {

std::string StatusOf(const StudioWork& work) { return work.Works() ? "up" : "down"; }

}  // namespace

std::optional<NotifyValues> EventValues(LogEvent kind, const std::string& text, const NotifyContext& context,
                                        const StudioWork& work, std::string_view opened) {
  const std::optional<std::string_view> name = NotifyEventName(kind);
  const std::optional<EventReport> report = EventReportFor(kind);
  if (!name || !report) return std::nullopt;
  // The values follow the order of the fields in NotifyValues. All of them are strings, so two
  // swapped ones would still compile and fill the wrong placeholders.
  return NotifyValues{text,         std::string(*name), std::to_string(report->id), std::string(NotifyLevelName(report->type)),
                      context.host, context.time,       context.studio,              StatusOf(work),
                      work.words,   std::string(opened)};
}

// Expects a URL: the callers here return before this point when theirs is empty. An empty body
// template decides for GET and leaves the request's content type and body unset.
Notification MakeNotification(const NotifyOptions& options, const NotifyValues& values) {
  Notification n;
  n.event = values.event;
  n.time = values.time;
  // Taken from the template and not from the expanded URL, so the values of this event do not get
  // into the address shown in the log.
  n.address = AddressForLog(options.url);
  n.request.url = ExpandPlaceholders(options.url, values, Escaping::kUrl);
  if (options.body.empty()) {
    n.request.method = "GET";
  } else {
    const bool json = IsJsonBody(options.body);
    n.request.method = "POST";
    n.request.content_type = ContentTypeFor(options.body);
    // With the template `{"t":"{text}"}` and the text `a"b` the body is `{"t":"a\"b"}`: the outer
    // quotes belong to the template, and the value gets escapes alone.
    n.request.body = ExpandPlaceholders(options.body, values, json ? Escaping::kJson : Escaping::kText);
  }
  return n;
}

std::optional<Notification> EventNotification(const NotifyOptions& options, LogEvent kind, const std::string& text,
                                              const NotifyContext& context, const StudioWork& work) {
  if (options.url.empty()) return std::nullopt;
  const std::optional<EventReport> report = EventReportFor(kind);
  const std::optional<std::string_view> name = NotifyEventName(kind);
  if (!report || !name || !options.levels.Pass(report->type, *name)) return std::nullopt;
  const std::optional<NotifyValues> values = EventValues(kind, text, context, work);
  if (!values) return std::nullopt;
  return MakeNotification(options, *values);
}

// A kind that ends an open trouble is answered in the first branch; any other goes through the
// usual filter and may then open a trouble. The list has at most one entry for each ending kind,
// so the first match is the one wanted.
std::optional<Notification> EventNotices::Take(const NotifyOptions& options, LogEvent kind, const std::string& text,
                                               const NotifyContext& context, const StudioWork& work) {
  const EventRow* row = EventRowOf(kind);
  if (!row) return std::nullopt;
  const auto open = std::find_if(open_.begin(), open_.end(), [kind](const auto& o) { return o.first == kind; });
  if (open != open_.end()) {
    // The end of a trouble: sent wherever its opening went, and naming it.
    const Opened opened = open->second;
    open_.erase(open);
    const std::optional<EventReport> report = EventReportFor(kind);
    if (options.url.empty() || !report) return std::nullopt;
    // An end whose opening was sent skips the filter: with `information` off, an information event
    // that ends a sent error still goes out. If the opening was not sent, the end must pass by its
    // own level or name.
    if (!opened.sent && !options.levels.Pass(report->type, row->notify_name)) return std::nullopt;
    // The dereference holds because EventValues gives nothing only without a name or a report, and
    // by now the row has supplied the one and the check above the other.
    return MakeNotification(options, *EventValues(kind, text, context, work, opened.name));
  }
  std::optional<Notification> n = EventNotification(options, kind, text, context, work);
  // kNote in closed_by marks a kind that no other event ends, so there is nothing to remember.
  if (row->closed_by != LogEvent::kNote) {
    // A trouble that opens: another of the same end replaces it (a missing file
    // followed by a refused launch ends with one line for both).
    std::erase_if(open_, [row](const auto& o) { return o.first == row->closed_by; });
    // Remembered even when no notification was made, with `sent` false, so that the end can still
    // name its opening in {opened}.
    open_.push_back({row->closed_by, Opened{std::string(row->notify_name), n.has_value()}});
  }
  return n;
}

std::optional<Notification> TestNotification(const NotifyOptions& options, const NotifyContext& context) {
  if (options.url.empty()) return std::nullopt;
  // In the order of the NotifyValues fields; the empty strings are {id}, {status}, {state} and
  // {opened}, which a test does not have. The Events filter is not asked.
  const NotifyValues values{"Проверочное уведомление RestartOrvanth с " + context.host,
                            kTestEventName,
                            "",
                            std::string(NotifyLevelName(EventType::kInformation)),
                            context.host,
                            context.time,
                            context.studio,
                            "",
                            "",
                            ""};
  return MakeNotification(options, values);
}

std::optional<Notification> HeartbeatNotification(const NotifyOptions& options, const NotifyContext& context,
                                                  const StudioWork& work) {
  const bool up = work.Works();
  // Neither address stands in for the other: with the one for the present state empty, no request
  // is made even if the other is set.
  const std::string& url = up ? options.heartbeat_url : options.heartbeat_down_url;
  if (url.empty()) return std::nullopt;
  const NotifyValues values{up ? std::string("The studio runs") : "The studio does not work: " + work.words,
                            kHeartbeatEventName,
                            "",
                            std::string(NotifyLevelName(EventType::kInformation)),
                            context.host,
                            context.time,
                            context.studio,
                            StatusOf(work),
                            work.words,
                            ""};
  // A monitor's address, called with a GET whatever Body says.
  NotifyOptions heartbeat;
  // The other options keep their defaults, and the empty body among them is what makes
  // MakeNotification choose GET.
  heartbeat.url = url;
  return MakeNotification(heartbeat, values);
}

// A status above 0 means that the server answered, whatever the code: 404 is shown as "HTTP 404".
// Otherwise the reason in words comes before the bare error number.
std::string AnswerText(const WebAnswer& answer) {
  if (answer.status > 0) return "HTTP " + std::to_string(answer.status);
  if (!answer.reason.empty()) return answer.reason;
  return "no answer (error " + std::to_string(answer.error) + ")";
}

void NotifyingLog::Tell(LogEvent kind, const std::string& event) {
  // The log's line first: on disk before anything goes to the network.
  log_.Tell(kind, event);
  // A kind without a name ends at the log. The sink gets the kind and the text unfiltered; the
  // choice by Events is made in EventNotification and EventNotices.
  if (NotifyEventName(kind)) sink_.Notify(kind, event);
}

}  // namespace orvanth
