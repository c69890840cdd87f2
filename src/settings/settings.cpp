#include "settings/settings.h"

#include "restart/target_path.h"

namespace orvanth {

void ReadSettings(TCustomIniFile& ini, FileNameField& file, TimeValueField& time, const TimeFormat& format) {
  file.SetFileName(ini.ReadString(kSettingsSection, kStudioKey, kDefaultTargetPath));
  time.SetValue(ini.ReadTime(kSettingsSection, kTimeKey, 0.0, format));
}

void WriteSettings(TCustomIniFile& ini, FileNameField& file, TimeValueField& time, const TimeFormat& format) {
  if (file.FileName().empty()) file.SetFileName(kDefaultTargetPath);
  ini.WriteString(kSettingsSection, kStudioKey, file.FileName());
  ini.WriteTime(kSettingsSection, kTimeKey, time.Value(), format);
}

}  // namespace orvanth
