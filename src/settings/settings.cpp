#include "settings/settings.h"

#include "platform/exceptions.h"
#include "watch/target.h"

namespace orvanth {

void ReadSettings(TCustomIniFile& ini, FileNameField& file, TimeValueField& time, const TimeFormat& format) {
  const std::string stored = ini.ReadString(kSettingsSection, kStudioKey, kDefaultTargetPath);
  try {
    file.SetFileName(stored);
  } catch (const EComboEditError&) {
    // A path the field refuses (one the user typed and saved, say) must not be
    // lost: keep it and the stored time, so that closing the window writes both
    // back unchanged. The error still goes to the caller.
    file.KeepRefusedFileName(stored);
    time.SetValue(ini.ReadTime(kSettingsSection, kTimeKey, 0.0, format));
    throw;
  }
  time.SetValue(ini.ReadTime(kSettingsSection, kTimeKey, 0.0, format));
}

void WriteSettings(TCustomIniFile& ini, FileNameField& file, TimeValueField& time, const TimeFormat& format) {
  if (file.FileName().empty()) file.SetFileName(kDefaultTargetPath);
  ini.WriteString(kSettingsSection, kStudioKey, file.FileName());
  ini.WriteTime(kSettingsSection, kTimeKey, time.Value(), format);
}

}  // namespace orvanth
