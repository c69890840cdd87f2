/*
 * Keeps times as text on top of the string reads and writes that a derived class supplies,
 * converting them under the caller's format.
 */
#include "platform/ini_file.h"

#include "platform/exceptions.h"

namespace orvanth {

double TCustomIniFile::ReadTime(const std::string& section, const std::string& key, double default_value,
                                const TimeFormat& format) {
  // Read outside the try block, so that only an EConvertError from the conversion turns into the
  // default.
  const std::string text = ReadString(section, key, "");
  if (text.empty()) return default_value;
  try {
    return TextToTime(text, format);
  } catch (const EConvertError&) {
    return default_value;
  }
}

EIniFileException TCustomIniFile::WriteRefused() const {
  return EIniFileException("Unable to write to " + FileName());
}

void TCustomIniFile::WriteTime(const std::string& section, const std::string& key, double value,
                               const TimeFormat& format) {
  WriteString(section, key, TimeToText(value, format));
}

}  // namespace orvanth
