// The spin editor's behaviour: its value read from and written to the text, the
// steps, the character filter, the keys and the change events. The edit control
// it sits on is reached through SpinEditHost, a real one on Windows and a fake in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "RXSpin/spin_time.h"

namespace orvanth {

enum TSpinButtonKind { bkStandard, bkDiagonal };

class SpinEditHost {
 public:
  virtual ~SpinEditHost() = default;
  virtual std::string Text() = 0;
  // Setting the text that is already there does nothing; each real change raises
  // one change notification, which the host passes to RxSpinEditLogic::TextChanged.
  virtual void SetText(const std::string& text) = 0;
  virtual bool ReadOnly() = 0;
  virtual void SetModified(bool modified) = 0;
  virtual void Beep() = 0;
  // Sends Enter (13) or Escape (27) to the window that holds the field, which
  // applies its default-button and cancel-button handling.
  virtual void SendDialogKey(int key) = 0;
};

class RxSpinEditLogic {
 public:
  static constexpr int kVkUp = 38;
  static constexpr int kVkDown = 40;

  explicit RxSpinEditLogic(SpinEditHost& host) : host_(host) {}
  ~RxSpinEditLogic() { stepping_ = true; }
  RxSpinEditLogic(const RxSpinEditLogic&) = delete;
  RxSpinEditLogic& operator=(const RxSpinEditLogic&) = delete;

  // Worked out from the text at every read; never throws.
  double Value();
  // Rewrites the text in the layout of the value type.
  void SetValue(double value);

  TValueType ValueType() const { return value_type_; }
  void SetValueType(TValueType type);
  TTimeEcho TimeEcho() const { return time_echo_; }
  void SetTimeEcho(TTimeEcho echo) { time_echo_ = echo; }
  double MinValue() const { return min_value_; }
  void SetMinValue(double v) { min_value_ = v; }
  double MaxValue() const { return max_value_; }
  void SetMaxValue(double v) { max_value_ = v; }
  double Increment() const { return increment_; }
  void SetIncrement(double v) { increment_ = v; }
  std::uint8_t Decimal() const { return decimal_; }
  void SetDecimal(std::uint8_t digits);
  bool EditorEnabled() const { return editor_enabled_; }
  void SetEditorEnabled(bool v) { editor_enabled_ = v; }
  bool ArrowKeys() const { return arrow_keys_; }
  void SetArrowKeys(bool v) { arrow_keys_ = v; }
  bool Stepping() const { return stepping_; }

  std::function<void()> OnChange;
  std::function<void()> OnTopClick;
  std::function<void()> OnBottomClick;

  // Display units in a day for the time layout. Lowers a MaxValue of 1 or more to
  // 23:59:59.999 for good, so that steps halt short of midnight.
  std::int32_t UnitsPerDay();
  bool AcceptsChar(unsigned char c) const;
  void StepUp();
  void StepDown();

  // The edit control's change notification.
  void TextChanged();
  // A typed character; gives what goes on to the edit control, or 0 when dropped.
  char KeyPress(char c);
  // A key-down after the edit control's own handling; true when the key was consumed.
  bool KeyDown(int virtual_key);
  // Leaving the field: rewrites a text whose value lies outside the range.
  void FocusExit();
  // Cut and paste are carried out only while this holds.
  bool CanEditText() { return editor_enabled_ && !host_.ReadOnly(); }
  // From here on no change notification reaches OnChange.
  void BeginDestroy() { stepping_ = true; }

 private:
  void Step(bool up);
  double ReadValue(const std::string& text);
  std::string WriteValue(double value);

  SpinEditHost& host_;
  TValueType value_type_ = vtInteger;
  TTimeEcho time_echo_ = vtHourMin;
  double min_value_ = 0;
  double max_value_ = 0;
  double increment_ = 1.0;
  std::uint8_t decimal_ = 2;
  bool editor_enabled_ = true;
  bool arrow_keys_ = true;
  bool stepping_ = false;
};

}  // namespace orvanth
