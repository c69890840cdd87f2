// The settings object's common part: string reads and writes are the platform's
// (the profile functions on Windows), the time reads and writes are built on them.
#pragma once

#include <string>

#include "platform/exceptions.h"
#include "platform/time_text.h"

namespace orvanth {

class TCustomIniFile {
 public:
  explicit TCustomIniFile(std::string file_name) : file_name_(std::move(file_name)) {}
  virtual ~TCustomIniFile() = default;
  TCustomIniFile(const TCustomIniFile&) = delete;
  TCustomIniFile& operator=(const TCustomIniFile&) = delete;

  const std::string& FileName() const { return file_name_; }

  // The value's text; `default_value` when the file, the section or the key is missing.
  virtual std::string ReadString(const std::string& section, const std::string& key,
                                 const std::string& default_value) = 0;
  // Throws EIniFileException ("Unable to write to <file>") when the system refuses the write.
  virtual void WriteString(const std::string& section, const std::string& key, const std::string& value) = 0;

  // An empty or missing value gives `default_value`, and so does a text that is no
  // time under `format`; any other error passes on.
  double ReadTime(const std::string& section, const std::string& key, double default_value,
                  const TimeFormat& format);
  void WriteTime(const std::string& section, const std::string& key, double value, const TimeFormat& format);

 protected:
  // What a refused write throws: "Unable to write to <file>".
  EIniFileException WriteRefused() const;

 private:
  std::string file_name_;
};

}  // namespace orvanth
