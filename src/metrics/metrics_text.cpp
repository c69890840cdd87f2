/*
 * Builds the metrics text by appending one family after another to a single string. MetricsText
 * fixes the order; the Family helper writes the two header lines when it is built and the samples
 * afterwards, so one family has to be finished before the next is begun. Label values are escaped
 * inside the helper, while sample values arrive already printed. No state is kept between calls.
 */
#include "metrics/metrics_text.h"

#include <cmath>

namespace orvanth {
namespace {

constexpr std::string_view kPrefix = "restartorvanth_";

// Writes one family at a time: its # HELP and # TYPE lines, then its samples.
class Family {
 public:
  // The header goes out here, so a Family that gets no sample still leaves its two lines: a value
  // that may be absent has to be tested before building one. `help` is appended as it is, without
  // escaping.
  Family(std::string& text, std::string_view name, std::string_view type, std::string_view help)
      : text_(text), name_(name) {
    text_.append("# HELP ").append(kPrefix).append(name).append(" ").append(help).append("\n");
    text_.append("# TYPE ").append(kPrefix).append(name).append(" ").append(type).append("\n");
  }
  // A sample without labels.
  void Sample(const std::string& value) { Line({}, {}, value); }
  // A sample with one label.
  void Sample(std::string_view label, std::string_view label_value, const std::string& value) {
    Line(label, label_value, value);
  }

 private:
  // An empty label name leaves the braces out; an empty label value does not, and gives version=""
  // for example.
  void Line(std::string_view label, std::string_view label_value, const std::string& value) {
    text_.append(kPrefix).append(name_);
    if (!label.empty()) {
      text_.append("{").append(label).append("=\"").append(MetricsLabelValue(label_value)).append("\"}");
    }
    text_.append(" ").append(value).append("\n");
  }

  // A reference and a view: the string and the name's characters must outlive the Family.
  std::string& text_;
  std::string_view name_;
};

std::string Flag(bool on) { return on ? "1" : "0"; }

}  // namespace

// One pass over the input, so that the backslashes it adds are not escaped again. Going byte by
// byte keeps UTF-8 whole, since no byte of a multibyte character equals one of the three ASCII
// ones.
std::string MetricsLabelValue(std::string_view value) {
  std::string escaped;
  escaped.reserve(value.size());
  for (const char c : value) {
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '"') {
      escaped += "\\\"";
    } else if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string MetricsSeconds(double seconds) {
  // Whole milliseconds in an integer, so that no floating-point printing (and
  // no locale's decimal comma) is involved. Beyond some 30,000 years, or not a
  // number at all, the text format's own word for it.
  if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return "NaN";
  // Halves round away from zero. The limit above keeps the product within 1e18, which a long long
  // holds.
  const long long ms = std::llround(seconds * 1000.0);
  const unsigned long long magnitude = static_cast<unsigned long long>(ms < 0 ? -ms : ms);
  // The sign comes from the rounded milliseconds: -0.5 keeps its minus before a whole part of 0,
  // and -0.0004 gives "0", not "-0".
  std::string text = (ms < 0 ? "-" : "") + std::to_string(magnitude / 1000);
  unsigned long long fraction = magnitude % 1000;
  if (fraction == 0) return text;
  std::string digits = std::to_string(fraction);
  // Restores the leading zeros before the trailing ones go: 0.05 s is 50 ms, "50" becomes "050",
  // then "05", giving "0.05".
  digits.insert(0, 3 - digits.size(), '0');
  while (digits.back() == '0') digits.pop_back();
  return text + "." + digits;
}

std::string MetricsText(const MetricsSnapshot& snapshot) {
  std::string text;
  text.reserve(4096);
  Family(text, "studio_up", "gauge", "1 while the studio works: its window is there, answers, and nothing stops it.")
      .Sample(Flag(snapshot.work.Works()));
  {
    Family state(text, "studio_state", "gauge", "1 for the studio's state now, 0 for the others.");
    // Each reason gets a sample, zeros included. The enum's value is the index into
    // kWorkReasonNames, so their orders must agree.
    for (std::size_t i = 0; i < kWorkReasonCount; ++i) {
      state.Sample("state", kWorkReasonNames[i], Flag(static_cast<std::size_t>(snapshot.work.reason) == i));
    }
  }
  {
    Family restarts(text, "restarts_total", "counter", "The studio's restarts since the watchdog started, by cause.");
    for (std::size_t i = 0; i < kCauseCount; ++i) {
      // Count and name are matched by index alone.
      restarts.Sample("cause", kCauseRows[i].event.notify_name, std::to_string(snapshot.restarts[i]));
    }
  }
  if (snapshot.studio_start_seconds) {
    Family(text, "studio_start_time_seconds", "gauge", "When the studio's process started, in seconds since 1970.")
        .Sample(MetricsSeconds(*snapshot.studio_start_seconds));
  }
  if (snapshot.studio_memory_bytes) {
    Family(text, "studio_memory_bytes", "gauge", "The studio's commit charge in bytes.")
        .Sample(std::to_string(*snapshot.studio_memory_bytes));
  }
  bool any_check = false;
  // Settled before the family is built, because its constructor would already write a header.
  for (const auto& check : snapshot.checks) any_check = any_check || check.second.has_value();
  if (any_check) {
    Family checks(text, "station_check_ok", "gauge", "1 while a check of the PC finds nothing wrong, 0 for a risk.");
    for (const auto& [name, ok] : snapshot.checks) {
      // Tests whether the check has a value, not what it is: a known false still gives a 0.
      if (ok) checks.Sample("check", name, Flag(*ok));
    }
  }
  Family(text, "notifications_waiting", "gauge", "The notifications waiting to be sent.")
      .Sample(std::to_string(snapshot.notifications_waiting));
  Family(text, "notifications_dropped_total", "counter",
         "The notifications given up on since the watchdog started.")
      .Sample(std::to_string(snapshot.notifications_dropped));
  Family(text, "build_info", "gauge", "The watchdog's version, in its label; always 1.")
      .Sample("version", snapshot.version, "1");
  Family(text, "updated_time_seconds", "gauge", "When the watchdog wrote this file, in seconds since 1970.")
      .Sample(MetricsSeconds(snapshot.updated_seconds));
  return text;
}

}  // namespace orvanth
