// The watchdog's metrics for a fleet's monitoring: the studio's state, its
// restarts by cause, the PC's checks and the notifications' queue, in
// Prometheus' text format as the textfile collectors (windows_exporter's,
// node_exporter's) accept it, so that Prometheus, Zabbix or Grafana's agent
// read it with the rest of the PC.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tell/cause.h"
#include "tell/studio_work.h"

namespace orvanth {

// What the metrics file says at one moment, gathered by the program.
struct MetricsSnapshot {
  StudioWork work;
  // The restarts since the watchdog started, by cause, in kCauseRows' order.
  std::array<std::uint64_t, kCauseCount> restarts{};
  // The studio's process: its start in seconds since 1970 (UTC) and its
  // commit charge, while its window is there and its process is held.
  std::optional<double> studio_start_seconds;
  std::optional<std::uint64_t> studio_memory_bytes;
  // Each check of the PC by its name ("sign-in", "disk-space"): true ✓,
  // false ✗, none when the system would not tell (then no sample).
  std::vector<std::pair<std::string, std::optional<bool>>> checks;
  std::uint64_t notifications_waiting = 0;
  std::uint64_t notifications_dropped = 0;
  std::string version;
  // The moment of the write, in seconds since 1970 (UTC).
  double updated_seconds = 0;
};

// The file's text: UTF-8, LF line ends, a final newline, no timestamps,
// # HELP and # TYPE for each family, label values escaped.
std::string MetricsText(const MetricsSnapshot& snapshot);

// The name of the metrics file in [Metrics] Folder.
inline constexpr std::string_view kMetricsFileName = "RestartOrvanth.prom";

// A label's value as the text format wants it between its quotes: a backslash,
// a double quote and a line feed each escaped with a backslash.
std::string MetricsLabelValue(std::string_view value);
// Seconds since 1970 with at most three decimals, without trailing zeros and
// never in exponent form, whatever the locale: 1766060102.5 -> "1766060102.5".
std::string MetricsSeconds(double seconds);

}  // namespace orvanth
