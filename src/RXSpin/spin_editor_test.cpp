/*
 * These tests drive the editor logic through a fake edit control that stores a string and records
 * beeps, dialog keys and events in one log, so the order of effects can be compared as well as the
 * resulting text. The fixture sets up a time field with 15-minute steps, while the plain tests at
 * the end build their own editor. Assigning the fake's text directly sets up a state silently;
 * going through SetText or Type raises notifications as a user's edit would. A first step lowers
 * the maximum for the rest of a test, so the order of calls within a test matters.
 */
#include "RXSpin/spin_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/time_of_day.h"

namespace orvanth {
namespace {

double EncodeTimeOfDay(int h, int m, int s, int ms) { return TimeOfDay{h, m, s, ms}.DayFraction(); }

// An edit control as the editor sees it: a real text change raises one change
// notification, and events are logged in the order they happen.
class FakeEdit : public SpinEditHost {
 public:
  // Has to be set before the first SetText that changes the text, because the notification goes
  // through it without a check.
  RxSpinEditLogic* editor = nullptr;
  std::string text = "0";
  bool read_only = false;
  bool modified = false;
  std::vector<std::string> log;

  std::string Text() override { return text; }
  void SetText(const std::string& t) override {
    // Keeps the host's promise that an equal text raises nothing; the tests that expect no change
    // event depend on it.
    if (t == text) return;
    text = t;
    editor->TextChanged();
  }
  bool ReadOnly() override { return read_only; }
  void SetModified(bool m) override { modified = m; }
  void Beep() override { log.push_back("beep"); }
  void SendDialogKey(int key) override { log.push_back("dialog key " + std::to_string(key)); }

  // What typing one character does: the filter, then the edit control's own path.
  void Type(char c) {
    const char passed = editor->KeyPress(c);
    // Printable characters are appended at the end, as there is no caret. Backspace removes the
    // last one, and other control characters that pass the filter are only logged.
    if (passed >= 32) SetText(text + passed);
    else if (passed == 8 && !text.empty()) SetText(text.substr(0, text.size() - 1));
    else if (passed != 0) log.push_back("edit got " + std::to_string(passed));
  }
};

// The restart-time field as the main window configures it.
class TimeField : public ::testing::Test {
 protected:
  TimeField() {
    edit.editor = &editor;
    editor.SetMaxValue(1.0);
    // SetTimeEcho does not rewrite the text, so the layout is chosen before the type change turns
    // "0" into "00:00:00".
    editor.SetTimeEcho(vtHourMinSec);
    editor.SetValueType(vtTime);
    // Attached after the type change, so the rewrite during setup leaves the log empty.
    editor.OnChange = [this] { edit.log.push_back("change " + edit.text); };
    editor.OnTopClick = [this] { edit.log.push_back("top"); };
    editor.OnBottomClick = [this] { edit.log.push_back("bottom"); };
    // Counted in the smallest shown unit, here seconds: 900 is a quarter of an hour.
    editor.SetIncrement(900);
  }
  using Log = std::vector<std::string>;

  // Declared before the editor, which takes a reference to it on construction.
  FakeEdit edit;
  RxSpinEditLogic editor{edit};
};

TEST_F(TimeField, ConfiguredFieldShowsMidnight) {
  EXPECT_EQ(edit.text, "00:00:00");
  EXPECT_TRUE(edit.log.empty());
}

TEST_F(TimeField, StepsAndTheirEvents) {
  // The rows share one editor. From "23:50:00" a step up would pass midnight and halts at the
  // lowered maximum, shown as 23:59:59. "12:75:00" reads as 12:59 and so steps to 13:14. "25:00"
  // reads as a whole day, and 15 minutes less is 23:45.
  const struct {
    const char* start;
    bool up;
    const char* shown;
    Log log;
  } cases[] = {
      {"12:00:00", true, "12:15:00", {"change 12:15:00", "top"}},
      {"12:00:00", false, "11:45:00", {"change 11:45:00", "bottom"}},
      {"23:50:00", true, "23:59:59", {"change 23:59:59", "top"}},
      {"23:59:59", true, "23:59:59", {"top"}},
      {"00:05:00", false, "00:00:00", {"change 00:00:00", "bottom"}},
      {"00:00:00", false, "00:00:00", {"bottom"}},
      {"12:75:00", true, "13:14:00", {"change 13:14:00", "top"}},
      {"25:00", false, "23:45:00", {"change 23:45:00", "bottom"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    edit.text = c.start;
    edit.log.clear();
    edit.modified = false;
    if (c.up) editor.StepUp();
    else editor.StepDown();
    EXPECT_EQ(edit.text, c.shown);
    EXPECT_EQ(edit.log, c.log);
    // Two log entries mean a change and a click; a lone click means the text stayed, and then the
    // modified flag must stay clear too.
    EXPECT_EQ(edit.modified, c.log.size() == 2);
  }
}

TEST_F(TimeField, TheFirstStepLowersMaxValueForGood) {
  editor.SetValue(1.0);
  EXPECT_EQ(edit.text, "00:00:00") << "before any step a whole day shows as midnight";
  EXPECT_EQ(editor.MaxValue(), 1.0);
  // The text stays at 00:00:00 because the result is held at the minimum, yet the maximum is
  // lowered all the same.
  editor.StepDown();
  EXPECT_DOUBLE_EQ(editor.MaxValue(), kLastMillisecondOfDay);
  editor.SetValue(1.0);
  EXPECT_EQ(edit.text, "23:59:59");
}

TEST_F(TimeField, ReadOnlyStepsOnlyBeep) {
  edit.text = "12:00:00";
  edit.read_only = true;
  editor.StepUp();
  editor.StepDown();
  EXPECT_EQ(edit.text, "12:00:00");
  EXPECT_EQ(edit.log, (Log{"beep", "beep"}));
  // A refused step returns before it works out the units per day, so the maximum is untouched.
  EXPECT_DOUBLE_EQ(editor.MaxValue(), 1.0);
}

TEST_F(TimeField, TypingIntoAnEmptyField) {
  edit.text = "";
  std::vector<double> values;
  // Each keystroke leaves a readable time: "12:" has no minutes yet and counts as 12:00, and
  // "12:3" is three minutes past, not thirty.
  for (char c : {'1', '2', ':', '3'}) {
    edit.Type(c);
    values.push_back(editor.Value());
  }
  EXPECT_EQ(edit.log, (Log{"change 1", "change 12", "change 12:", "change 12:3"}));
  EXPECT_EQ(values, (std::vector<double>{EncodeTimeOfDay(1, 0, 0, 0), EncodeTimeOfDay(12, 0, 0, 0),
                                         EncodeTimeOfDay(12, 0, 0, 0), EncodeTimeOfDay(12, 3, 0, 0)}));
}

TEST_F(TimeField, CharacterFilter) {
  edit.text = "";
  // The letters, the blank and the slash account for the four beeps. The minus is accepted and
  // then removed by the backspace.
  for (char c : {'a', ' ', 'h', '/', '1', '.', ':', '+', '-', '\b'}) edit.Type(c);
  EXPECT_EQ(edit.text, "1.:+");
  EXPECT_EQ(std::count(edit.log.begin(), edit.log.end(), "beep"), 4);

  editor.SetEditorEnabled(false);
  edit.log.clear();
  for (char c : {'5', ':', '\b'}) edit.Type(c);
  EXPECT_EQ(edit.text, "1.:+");
  EXPECT_EQ(edit.log, (Log{"beep", "beep", "beep"}));
  EXPECT_FALSE(editor.CanEditText());
  edit.text = "12:00:00";
  edit.log.clear();
  editor.StepUp();
  EXPECT_EQ(edit.text, "12:15:00") << "steps still work";
}

TEST_F(TimeField, EnterAndEscapeGoToTheHoldingWindow) {
  edit.text = "12:00:00";
  edit.Type('\r');
  edit.Type('\x1b');
  EXPECT_EQ(edit.text, "12:00:00");
  // Enter stops at the dialog, while Escape appears twice because it is also passed to the edit
  // control.
  EXPECT_EQ(edit.log, (Log{"dialog key 13", "dialog key 27", "edit got 27"}));
}

TEST_F(TimeField, ArrowKeys) {
  edit.text = "12:00:00";
  EXPECT_TRUE(editor.KeyDown(RxSpinEditLogic::kVkUp));
  EXPECT_EQ(edit.text, "12:15:00");
  EXPECT_TRUE(editor.KeyDown(RxSpinEditLogic::kVkDown));
  EXPECT_TRUE(editor.KeyDown(RxSpinEditLogic::kVkDown));
  EXPECT_EQ(edit.text, "11:45:00");
  // A key other than the two arrows is left for others to handle.
  EXPECT_FALSE(editor.KeyDown(37));
  editor.SetArrowKeys(false);
  EXPECT_FALSE(editor.KeyDown(RxSpinEditLogic::kVkUp));
  EXPECT_EQ(edit.text, "11:45:00");
}

TEST_F(TimeField, FocusExitRewritesOnlyADayPastTheRange) {
  edit.text = "12:75";
  editor.FocusExit();
  EXPECT_EQ(edit.text, "12:75") << "texts that read inside the range stay as typed";
  edit.text = "25:00";
  editor.FocusExit();
  EXPECT_EQ(edit.text, "25:00") << "before a step MaxValue is 1 and 25:00 reads as 1";
  // This step is here only for its side effect of lowering the maximum, after which the 1.0 read
  // from "25:00" lies outside the range.
  editor.StepUp();
  edit.text = "25:00";
  edit.log.clear();
  editor.FocusExit();
  EXPECT_EQ(edit.text, "23:59:59");
  EXPECT_EQ(edit.log, (Log{"change 23:59:59"}));
}

TEST_F(TimeField, AssigningTheShownValueRaisesNoChange) {
  editor.SetValue(EncodeTimeOfDay(6, 30, 0, 0));
  edit.log.clear();
  // The layout cuts the 400 milliseconds, so the same "06:30:00" is written and the host sees no
  // difference.
  editor.SetValue(EncodeTimeOfDay(6, 30, 0, 400));
  EXPECT_TRUE(edit.log.empty());
}

TEST(SpinEditor, NoChangeEventsWhileDestroyed) {
  FakeEdit edit;
  int changes = 0;
  {
    RxSpinEditLogic editor(edit);
    edit.editor = &editor;
    editor.OnChange = [&] { ++changes; };
    // Sets the same flag that silences events during a step, so the text change below is not
    // reported.
    editor.BeginDestroy();
    edit.SetText("5");
  }
  EXPECT_EQ(changes, 0);
}

TEST(SpinEditor, ValueTypeChangesRewriteTheText) {
  FakeEdit edit;
  RxSpinEditLogic editor(edit);
  edit.editor = &editor;
  // Both bounds are still 0 here, which counts as no range at all.
  EXPECT_EQ(editor.Value(), 0.0) << "the new editor's text 0 is zero";
  editor.SetMinValue(0);
  editor.SetMaxValue(100);
  editor.SetIncrement(2.5);
  edit.text = "12";
  editor.SetValueType(vtFloat);
  EXPECT_EQ(edit.text, "12.00");
  // Changing a bound leaves the text alone; the new minimum shows only when the type change below
  // rewrites it.
  editor.SetMinValue(3);
  editor.SetValueType(vtInteger);
  EXPECT_EQ(edit.text, "3") << "12.00 is no integer: the text falls back to MinValue";
  EXPECT_EQ(editor.Increment(), 2.0) << "halves to even";
  edit.text = "12";
  editor.StepUp();
  EXPECT_EQ(edit.text, "14");
  editor.SetIncrement(0.4);
  editor.SetValueType(vtHex);
  // Hexadecimal 14 is 20, inside 3 to 100, so no clamp alters it.
  EXPECT_EQ(edit.text, "14") << "read as hexadecimal 14, written the same";
  EXPECT_EQ(editor.Increment(), 1.0);
  edit.text = "nonsense";
  EXPECT_EQ(editor.Value(), 3.0);
  editor.SetValueType(vtTime);
  EXPECT_EQ(editor.Increment(), 1.0) << "the time mode leaves Increment";
}

}  // namespace
}  // namespace orvanth
