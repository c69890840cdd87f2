// The push button and the caption, each sized so that its text is never cut.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/control.h"

namespace orvanth::win32 {

// A push button, widened about its centre when its caption would not fit.
class TButton : public TControl {
 public:
  TButton(TForm& owner, int left, int top, int width, int height, const std::wstring& caption);
  std::function<void()> OnClick;
  void HandleCommand(WORD code) override;
  void ApplyLayout() override;
};

// A caption that sizes itself to its text in the form's font.
class TLabel : public TControl {
 public:
  TLabel(TForm& owner, int left, int top, int width, int height, const std::wstring& caption);
  void ApplyLayout() override;
  bool AutoSized() const override { return true; }
};

}  // namespace orvanth::win32
