// The metrics' option in the settings file, section [Metrics]: the folder the
// metrics file (RestartOrvanth.prom) is written to, for windows_exporter's
// textfile collector. Set by hand in the file, read at start; nothing writes it.
#pragma once

#include <string>

#include "platform/ini_file.h"
#include "tell/activity_log.h"

namespace orvanth {

inline constexpr char kMetricsSection[] = "Metrics";
inline constexpr char kMetricsFolderKey[] = "Folder";

struct MetricsOptions {
  // The folder's full path, without a '\' at its end unless it is a drive's
  // root ("C:\"); empty: no metrics file.
  std::string folder;
  bool On() const { return !folder.empty(); }
};

// Reads [Metrics] and logs a value refused, once, at start:
// - Folder: spaces and tabs around it, and one pair of double quotes around
//   that, dropped; '/' taken as '\'; the '\'s at its end dropped. Missing or
//   empty: off, and nothing told. A path that is not a full one (a drive's
//   "C:\..." or a share's "\\server\share\...") or that holds a character no
//   path may hold (< > " | ? *, a control character, a ':' past the drive's)
//   is told and off. Whether the folder is there is told by the first write.
MetricsOptions ReadMetricsOptions(TCustomIniFile& ini, ActivityLog& log);

}  // namespace orvanth
