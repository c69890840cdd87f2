/*
 * The text held by the host is the only place the value lives: reads parse it, writes format a
 * number and hand the result back to the host. A step is a read, an addition or subtraction and a
 * write, followed by at most one change event and then the click event. The value type picks both
 * the reader and the layout, and the bounds are applied on the way in and on the way out.
 * stepping_ is the shared switch that silences OnChange while it is set.
 */
#include "RXSpin/spin_editor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace orvanth {
namespace {

// Step compares texts this way so that rewriting "1f" as "1F" in hexadecimal does not count as a
// change of value.
bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

double RxSpinEditLogic::ReadValue(const std::string& text) {
  // Stands in for a text that cannot be read. With bounds 2.5 and 10 it is 2, which the clamp
  // lifts back to 2.5; with equal bounds no clamp applies and it stays truncated.
  const double fallback = std::trunc(min_value_);
  switch (value_type_) {
    case vtTime:
      return ParseTimeText(text, time_echo_, min_value_, max_value_);
    case vtInteger: {
      const LeadingNumber n = ReadLeadingNumber(text);
      return ClampToRange(n.stop == 0 ? n.value : fallback, min_value_, max_value_);
    }
    case vtHex: {
      char* end = nullptr;
      const unsigned long v = std::strtoul(text.c_str(), &end, 16);
      // An empty text also leaves end on the terminator, so it has to be ruled out separately from
      // a text with unread characters.
      return ClampToRange(!text.empty() && *end == '\0' ? static_cast<double>(v) : fallback, min_value_, max_value_);
    }
    case vtFloat: {
      char* end = nullptr;
      const double v = std::strtod(text.c_str(), &end);
      // Texts such as "inf", "nan" or an overflowing "1e999" parse completely, so the finite test
      // is what sends them to the fallback.
      return ClampToRange(!text.empty() && *end == '\0' && std::isfinite(v) ? v : fallback, min_value_, max_value_);
    }
  }
  return fallback;
}

std::string RxSpinEditLogic::WriteValue(double value) {
  // Times leave before the general clamp because FormatTimeText has its own range rules, which
  // also hold when both bounds are equal.
  if (value_type_ == vtTime) return FormatTimeText(value, time_echo_, min_value_, max_value_);
  value = ClampToRange(value, min_value_, max_value_);
  if (!std::isfinite(value)) value = 0;
  char buffer[400];
  switch (value_type_) {
    case vtInteger:
      // Equal bounds switch the clamp off, so the value is held to the 32-bit range here. Halves
      // go to the even neighbour under the default rounding mode: 2.5 gives "2".
      std::snprintf(buffer, sizeof buffer, "%.0f", std::nearbyint(std::fmax(std::fmin(value, 2147483647.0), -2147483648.0)));
      break;
    case vtHex:
      std::snprintf(buffer, sizeof buffer, "%lX",
                    static_cast<unsigned long>(std::fmax(std::fmin(value, 4294967295.0), 0.0)));
      break;
    default:
      std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(decimal_), value);
      break;
  }
  return buffer;
}

double RxSpinEditLogic::Value() { return ReadValue(host_.Text()); }

void RxSpinEditLogic::SetValue(double value) { host_.SetText(WriteValue(value)); }

void RxSpinEditLogic::SetValueType(TValueType type) {
  if (type == value_type_) return;
  // The type changes first, so that the current text is read under the new type
  // and written in its layout.
  value_type_ = type;
  SetValue(Value());
  if (type == vtInteger || type == vtHex) {
    increment_ = std::nearbyint(increment_);
    // An increment such as 0.4 rounds to 0, which would make the steps do nothing.
    if (increment_ == 0) increment_ = 1;
  }
}

void RxSpinEditLogic::SetDecimal(std::uint8_t digits) {
  if (digits == decimal_) return;
  decimal_ = digits;
  // The value is read back from the shortened text, so digits once cut are lost: 1.234 at one
  // decimal becomes 1.2, and three decimals then give 1.200.
  SetValue(Value());
}

std::int32_t RxSpinEditLogic::UnitsPerDay() {
  if (max_value_ >= 1.0) max_value_ = kLastMillisecondOfDay;
  return UnitsPerDayFor(time_echo_);
}

bool RxSpinEditLogic::AcceptsChar(unsigned char c) const {
  bool accepted = c < 32 || c == '+' || c == '-' || (c >= '0' && c <= '9');
  switch (value_type_) {
    case vtTime:
      accepted = accepted || c == '.' || c == ':';
      break;
    case vtFloat:
      accepted = accepted || c == '.' || c == ',' || c == 'e' || c == 'E';
      break;
    case vtHex:
      accepted = accepted || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || c == '$' || c == 'x' || c == 'X';
      break;
    case vtInteger:
      break;
  }
  // Backspace is refused along with the printable characters, while Enter and Escape still pass
  // and reach the dialog handling.
  if (!editor_enabled_ && (c >= 32 || c == 8)) accepted = false;
  return accepted;
}

void RxSpinEditLogic::Step(bool up) {
  if (host_.ReadOnly()) {
    host_.Beep();
    return;
  }
  // Silences the notification that SetText causes, so that the change is reported once, below,
  // after the modified flag is set.
  stepping_ = true;
  const std::string old_text = host_.Text();
  try {
    double step = increment_;
    // UnitsPerDay may lower max_value_, so it has to run before the value is read and written.
    // With seconds shown, 900 / 86400 of a day is 15 minutes.
    if (value_type_ == vtTime) step = increment_ / UnitsPerDay();
    SetValue(up ? Value() + step : Value() - step);
  } catch (...) {
    stepping_ = false;
    throw;
  }
  // Must be cleared before TextChanged, which would otherwise swallow the event.
  stepping_ = false;
  if (!EqualIgnoringAsciiCase(host_.Text(), old_text)) {
    host_.SetModified(true);
    TextChanged();
  }
  if (up) {
    if (OnTopClick) OnTopClick();
  } else {
    if (OnBottomClick) OnBottomClick();
  }
}

void RxSpinEditLogic::StepUp() { Step(true); }
void RxSpinEditLogic::StepDown() { Step(false); }

void RxSpinEditLogic::TextChanged() {
  if (!stepping_ && OnChange) OnChange();
}

char RxSpinEditLogic::KeyPress(char c) {
  if (!AcceptsChar(static_cast<unsigned char>(c))) {
    host_.Beep();
    return 0;
  }
  if (c == 13 || c == 27) {
    host_.SendDialogKey(c);
    // Enter ends here, whereas Escape also goes on to the edit control.
    if (c == 13) return 0;
  }
  return c;
}

bool RxSpinEditLogic::KeyDown(int virtual_key) {
  if (!arrow_keys_) return false;
  if (virtual_key == kVkUp) {
    StepUp();
    return true;
  }
  if (virtual_key == kVkDown) {
    StepDown();
    return true;
  }
  return false;
}

void RxSpinEditLogic::FocusExit() {
  const double v = Value();
  // Other types are clamped when read; a time with hours over 23 reads as 1.0 whatever the
  // maximum, and that is what this catches.
  if (ClampToRange(v, min_value_, max_value_) != v) SetValue(Value());
}

}  // namespace orvanth
