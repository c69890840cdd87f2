// TRxSpinEdit: a one-line edit with spin buttons inside its right edge, whose
// behaviour is RxSpinEditLogic's. The buttons are a diagonal TRxSpinButton or
// the system's up-down control (TRxUpDown).
#pragma once

#include <functional>
#include <memory>

#include "RXSpin/spin_editor.h"
#include "platform/win32/edit.h"
#include "platform/win32/window_class.h"

namespace orvanth {

// One square button whose face is split along the diagonal from its lower-left
// to its upper-right corner: the upper-left half steps up, the lower-right half
// down. A press clicks at once and repeats after 400 ms, then every 100 ms.
class TRxSpinButton {
 public:
  static constexpr UINT kFirstRepeatMs = 400;
  static constexpr UINT kRepeatMs = 100;
  enum Part { kNone, kTop, kBottom };

  // Throws EOSError when the window cannot be made.
  explicit TRxSpinButton(HWND parent);
  TRxSpinButton(const TRxSpinButton&) = delete;
  TRxSpinButton& operator=(const TRxSpinButton&) = delete;

  HWND Handle() const { return window_.get(); }
  // Runs before each click, so that the editor can take the focus.
  std::function<void()> OnPress;
  std::function<void()> OnTopClick;
  std::function<void()> OnBottomClick;

  static Part PartAt(int x, int y, int width, int height);

  LRESULT HandleMessage(HWND, UINT, WPARAM, LPARAM);

 private:
  void Click(Part part);
  void Paint();

  win32::BoundWindow<TRxSpinButton> window_;
  Part pressed_ = kNone;
  POINT pointer_{};
};

class TRxSpinEdit : public win32::TCustomEdit {
 public:
  TRxSpinEdit(win32::TForm& owner, int left, int top, int width, int height);
  ~TRxSpinEdit() override;

  RxSpinEditLogic& Logic() { return logic_; }
  double Value() { return logic_.Value(); }
  void SetValue(double value) { logic_.SetValue(value); }
  TSpinButtonKind ButtonKind() const { return button_kind_; }
  void SetButtonKind(TSpinButtonKind kind);
  // The buttons, for tests: the diagonal button's or the up-down control's window.
  HWND ButtonHandle() const;

  void ApplyLayout() override;

 protected:
  void Change() override;
  bool ControlMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 private:
  class Host;
  void MakeButtons();
  void PressFromButton();

  std::unique_ptr<Host> host_;
  RxSpinEditLogic logic_;
  TSpinButtonKind button_kind_ = bkDiagonal;
  std::unique_ptr<TRxSpinButton> diagonal_;
  win32::OwnedWindow up_down_;
};

}  // namespace orvanth
