// The two settings that survive from one run to the next: the target path and
// the daily restart time. There is no copy in memory: the load puts them
// straight into the window's two fields and the save takes them from there.
#pragma once

#include <string>

#include "platform/ini_file.h"
#include "platform/time_text.h"

namespace orvanth {

inline constexpr char kSettingsSection[] = "Setting";
inline constexpr char kStudioKey[] = "Studio";
inline constexpr char kTimeKey[] = "Time";

// The file-name field as the settings see it.
class FileNameField {
 public:
  virtual ~FileNameField() = default;
  virtual std::string FileName() = 0;
  // May refuse a value by throwing; an empty value is always taken.
  virtual void SetFileName(const std::string& file_name) = 0;
  // Shows a stored value that SetFileName refused, as if the user had typed it,
  // so that FileName() gives it back as it was.
  virtual void KeepRefusedFileName(const std::string& file_name) = 0;
};

// The restart-time field as the settings see it: a fraction of a day.
class TimeValueField {
 public:
  virtual ~TimeValueField() = default;
  virtual double Value() = 0;
  virtual void SetValue(double value) = 0;
};

// Studio into the file field (the default path when missing), then Time into the
// time field (midnight when missing or unreadable). When the file field refuses
// the stored path, the field keeps the stored text anyway and the time is still
// loaded, so that the next save writes back what was stored; then the field's
// error passes on.
void ReadSettings(TCustomIniFile& ini, FileNameField& file, TimeValueField& time, const TimeFormat& format);

// Puts the default path into an empty file field, then writes Studio, then Time.
// Stops at the first write that the system refuses, whose error passes on.
void WriteSettings(TCustomIniFile& ini, FileNameField& file, TimeValueField& time, const TimeFormat& format);

}  // namespace orvanth
