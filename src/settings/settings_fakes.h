// The window's two fields as the settings see them, and a settings file, kept
// in memory for the settings tests of both halves. Test code only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/ini_file.h"
#include "settings/settings.h"

namespace orvanth {

// A file-name field that refuses a value holding '|', as the real one does.
class FakeFileField : public FileNameField {
 public:
  std::string text = "FE";
  std::string FileName() override { return text; }
  void SetFileName(const std::string& name) override {
    if (name.find('|') != std::string::npos) throw EComboEditError("Invalid file name - " + name);
    text = name;
  }
  void KeepRefusedFileName(const std::string& name) override { text = name; }
};

class FakeTimeField : public TimeValueField {
 public:
  double value = 0.0;
  double Value() override { return value; }
  void SetValue(double v) override { value = v; }
};

// An INI file in memory that logs each call and can refuse writes to one key.
class FakeIni : public TCustomIniFile {
 public:
  FakeIni() : TCustomIniFile("C:\\Tools\\RestartOrvanth.ini") {}
  std::map<std::string, std::string> values;  // "Section/Key" -> value
  std::optional<std::string> refuse_key;
  std::vector<std::string> log;

  std::string ReadString(const std::string& s, const std::string& k, const std::string& d) override {
    log.push_back("read " + k);
    const auto it = values.find(s + "/" + k);
    return it == values.end() ? d : it->second;
  }
  void WriteString(const std::string& s, const std::string& k, const std::string& v) override {
    log.push_back("write " + k + "=" + v);
    if (refuse_key == k) throw WriteRefused();
    values[s + "/" + k] = v;
  }
};

}  // namespace orvanth
