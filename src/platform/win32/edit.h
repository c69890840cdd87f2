// A one-line edit control whose text is UTF-8 to the program.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/control.h"

namespace orvanth::win32 {

class TCustomEdit : public TControl {
 public:
  TCustomEdit(TForm& owner, int left, int top, int width, int height, const std::wstring& text);

  std::string Text() const;
  // Does nothing when the text is already there; a real change raises one Change().
  void SetText(const std::string& text);
  bool ReadOnly() const;
  void SetModified(bool modified);
  // The field lost the focus.
  std::function<void()> OnExit;

 protected:
  // The text changed, typed or set.
  virtual void Change() {}
  void HandleCommand(WORD code) override;
  bool ControlMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
};

}  // namespace orvanth::win32
