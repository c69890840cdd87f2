// A one-line edit for a program's path, with a browse button at its right end.
#pragma once

#include <string>

#include "platform/win32/edit.h"

namespace orvanth::win32 {

// FileName is the plain path that the text names (see filename_rules.h).
class TFilenameEdit : public TCustomEdit {
 public:
  TFilenameEdit(TForm& owner, int left, int top, int width, int height, const std::wstring& text);

  std::string FileName() const;
  // Throws EComboEditError for a value whose program part is empty or holds < > " |.
  void SetFileName(const std::string& file_name);
  // The browse dialog; Alt+Down in the field opens it too.
  void Browse();

  void ApplyLayout() override;

 protected:
  bool ControlMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 private:
  OwnedWindow button_;  // a child of the edit control
};

}  // namespace orvanth::win32
