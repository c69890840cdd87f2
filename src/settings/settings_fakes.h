// The window's two fields as the settings see them, kept in memory for the
// settings tests of both halves. Test code only.
#pragma once

#include <string>

#include "platform/exceptions.h"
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

}  // namespace orvanth
