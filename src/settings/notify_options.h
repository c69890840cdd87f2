// The notifications' options in the settings file, section [Notify]: where each
// event goes and what it says, which levels go, and the heartbeat. Set by hand
// in the file, read at start; nothing writes them.
#pragma once

#include "platform/ini_file.h"
#include "tell/activity_log.h"
#include "tell/notify.h"

namespace orvanth {

inline constexpr char kNotifySection[] = "Notify";
inline constexpr char kNotifyUrlKey[] = "Url";
inline constexpr char kNotifyBodyKey[] = "Body";
inline constexpr char kNotifyEventsKey[] = "Events";
inline constexpr char kHeartbeatUrlKey[] = "HeartbeatUrl";
inline constexpr char kHeartbeatDownUrlKey[] = "HeartbeatDownUrl";
inline constexpr char kHeartbeatMinutesKey[] = "HeartbeatMinutes";
inline constexpr unsigned kMinHeartbeatMinutes = 1;
inline constexpr unsigned kMaxHeartbeatMinutes = 1440;

// Reads [Notify] and logs each value refused, once, at start; a refused part is
// off:
// - Url, HeartbeatUrl and HeartbeatDownUrl (spaces around them dropped): off when missing or
//   empty; refused, and off, when not an http:// or https:// address with a
//   host (IsWebAddress). The line shows the address as AddressForLog does, never
//   its query: the addresses hold tokens.
// - Body: as it is; empty or missing, the events go by GET.
// - Events: a comma list of levels (error, warning, information, in any case)
//   and events' names ({event}: crashed, pc-screen-lock), each left out by a
//   "-" in front; spaces around each word allowed; missing or empty:
//   error,warning. Names without a level send those events only; a list that
//   only leaves out keeps the default levels: "-pc-screen-lock" is
//   error,warning but that one. Other words are told and skipped; a list with
//   no known word gives the default.
// - HeartbeatMinutes: missing or empty: 5; not a whole number from 1 to 1440:
//   told, and no heartbeat either way.
NotifyOptions ReadNotifyOptions(TCustomIniFile& ini, ActivityLog& log);

}  // namespace orvanth
