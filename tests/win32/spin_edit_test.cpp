// The time field as a real control, driven with window messages.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "RXSpin/win32/RXSpin.h"
#include "platform/moment.h"
#include "platform/win32/application.h"
#include "platform/win32/errors.h"
#include "platform/win32/form.h"
#include "test_support.h"

namespace orvanth {
namespace {

using namespace std::chrono_literals;

// Stands in for the window that holds the field: each key handed to DialogKey is only recorded, so
// a test can check which keys got past the field and in what order.
class HoldingForm : public win32::TForm {
 public:
  explicit HoldingForm(win32::TApplication& application)
      : TForm(application, L"SpinEditTestForm", L"Spin edit test", 100, 100, 300, 120) {}
  std::vector<int> dialog_keys;

 protected:
  void DialogKey(int key) override { dialog_keys.push_back(key); }
};

// Each test gets a fresh form with one time field on it, and counters fed by the field's
// callbacks. Keys and clicks go in as window messages; the results are read back from the text,
// the counters and the captured errors.
class SpinEditControl : public ::testing::Test {
 protected:
  SpinEditControl() {
    field = std::make_unique<TRxSpinEdit>(form, 20, 20, 98, 21);
    RxSpinEditLogic& logic = field->Logic();
    logic.SetMaxValue(1.0);
    logic.SetTimeEcho(vtHourMinSec);
    logic.SetValueType(vtTime);
    // The step is in seconds: 900 is a quarter of an hour, so one step up from 12:00:00 gives
    // 12:15:00.
    logic.SetIncrement(900);
    logic.OnChange = [this] { ++changes; };
    logic.OnTopClick = [this] { ++top_clicks; };
    logic.OnBottomClick = [this] { ++bottom_clicks; };
    form.Show();
    testing::Pump(50ms);
  }

  HWND Edit() const { return field->Handle(); }
  std::string Text() const { return field->Text(); }
  // Zeroes the change count after setting the text, so a test counts only the changes that follow.
  // The click counts are left alone and must be reset separately.
  void SetText(const std::string& text) {
    field->SetText(text);
    changes = 0;
  }
  // Sends keyboard input the way the program's message loop delivers it.
  // TranslateMessage turns the key-down into a character where the key has one.
  // Shift and Ctrl are down in the thread's key state; with Alt down the system
  // sends the key as a system key, with the context bit set.
  void Key(UINT vk, UINT modifier = 0) {
    ::SetFocus(Edit());
    // Posted key messages do not alter the thread's key state, so Shift or Ctrl has to be set by
    // hand before the queue is drained. The high bit, 0x80, means the key is down.
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    if (modifier == VK_SHIFT || modifier == VK_CONTROL) {
      keys[modifier] = 0x80;
      ::SetKeyboardState(keys);
    }
    // The low bit of each lParam is a repeat count of one. In the key-up, bits 30 and 31 say that
    // the key was down and is now being released.
    if (modifier == VK_MENU) {
      ::PostMessageW(Edit(), WM_SYSKEYDOWN, vk, 1 | (1 << 29));
      ::PostMessageW(Edit(), WM_SYSKEYUP, vk, 0xC0000001 | (1 << 29));
    } else {
      ::PostMessageW(Edit(), WM_KEYDOWN, vk, 1);
      ::PostMessageW(Edit(), WM_KEYUP, vk, 0xC0000001);
    }
    MSG msg;
    // Runs until the queue is empty. A message that IsDialogMessageW has handled must not be
    // translated or dispatched again.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (::IsDialogMessageW(form.Handle(), &msg)) continue;
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    // Without this the modifier would stay down for the next key the test sends.
    if (modifier == VK_SHIFT || modifier == VK_CONTROL) {
      keys[modifier] = 0;
      ::SetKeyboardState(keys);
    }
  }
  void Type(wchar_t c) { ::SendMessageW(Edit(), WM_CHAR, c, 1); }
  // The client area starts at 0,0, so right and bottom are its width and height, and the fractions
  // pick a point at whatever size the button has.
  POINT InButton(double fx, double fy) const {
    RECT r;
    ::GetClientRect(field->ButtonHandle(), &r);
    return {static_cast<LONG>(r.right * fx), static_cast<LONG>(r.bottom * fy)};
  }
  // Press and Release only queue their messages; nothing happens until the test pumps.
  void Press(POINT p) { ::PostMessageW(field->ButtonHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y)); }
  void Release(POINT p) { ::PostMessageW(field->ButtonHandle(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y)); }

  // Members are destroyed in reverse order, so the field goes before its form and the form before
  // the application.
  win32::TApplication application;
  testing::CapturedErrors captured;
  std::vector<std::string>& errors = captured.messages;
  HoldingForm form{application};
  std::unique_ptr<TRxSpinEdit> field;
  int changes = 0, top_clicks = 0, bottom_clicks = 0;
};

TEST_F(SpinEditControl, ShowsMidnightOnceConfigured) { EXPECT_EQ(Text(), "00:00:00"); }

TEST_F(SpinEditControl, TypedCharactersAreFiltered) {
  SetText("");
  // The two letters and the space are dropped without a change. The five characters kept, 1 2 : 3
  // and the dot, give one change each, and the unfinished text already reads as 12:03.
  for (wchar_t c : {L'1', L'a', L' ', L'2', L':', L'я', L'3', L'.'}) Type(c);
  EXPECT_EQ(Text(), "12:3.");
  EXPECT_EQ(changes, 5);
  EXPECT_DOUBLE_EQ(field->Value(), EncodeTimeOfDay(12, 3, 0, 0));
  Type(L'\b');
  EXPECT_EQ(Text(), "12:3");
}

TEST_F(SpinEditControl, ArrowKeysStepWhateverTheModifiers) {
  const struct {
    const char* name;
    UINT modifier;
  } cases[] = {{"none", 0}, {"Shift", VK_SHIFT}, {"Ctrl", VK_CONTROL}, {"Alt", VK_MENU}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous round ended with the arrow keys switched off.
    field->Logic().SetArrowKeys(true);
    SetText("12:00:00");
    top_clicks = bottom_clicks = 0;
    Key(VK_UP, c.modifier);
    EXPECT_EQ(Text(), "12:15:00");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(top_clicks, 1);
    Key(VK_DOWN, c.modifier);
    Key(VK_DOWN, c.modifier);
    EXPECT_EQ(Text(), "11:45:00");
    EXPECT_EQ(bottom_clicks, 2);
    field->Logic().SetArrowKeys(false);
    Key(VK_UP, c.modifier);
    EXPECT_EQ(Text(), "11:45:00");
  }
  EXPECT_TRUE(errors.empty());
}

// The clipboard holds `text`; false when the system refused.
bool SetClipboardText(const std::wstring& text) {
  if (!::OpenClipboard(nullptr)) return false;
  ::EmptyClipboard();
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  bool done = false;
  if (memory) {
    std::memcpy(::GlobalLock(memory), text.c_str(), bytes);
    ::GlobalUnlock(memory);
    // Once SetClipboardData succeeds the system owns the memory, so it is freed here only on
    // failure.
    done = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!done) ::GlobalFree(memory);
  }
  ::CloseClipboard();
  return done;
}

TEST_F(SpinEditControl, CutAndPasteOnlyWhileTheTextCanBeEditedAndPastesUnfiltered) {
  const struct {
    const char* name;
    bool read_only;
    bool editor_enabled;
    bool edits;
  } cases[] = {
      {"editable", false, true, true},
      {"read-only", true, true, false},
      {"editor disabled", false, false, false},
  };
  // Read-only is set on the edit control itself, the editor flag in the field's logic; either one
  // alone must block both cut and paste. Selecting everything first makes a paste replace the
  // whole text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::SendMessageW(Edit(), EM_SETREADONLY, c.read_only, 0);
    field->Logic().SetEditorEnabled(c.editor_enabled);
    SetText("12:00:00");
    ASSERT_TRUE(SetClipboardText(L"$10 and a note"));
    ::SendMessageW(Edit(), EM_SETSEL, 0, -1);
    ::SendMessageW(Edit(), WM_PASTE, 0, 0);
    EXPECT_EQ(Text(), c.edits ? "$10 and a note" : "12:00:00") << "pasted text is not filtered";
    SetText("12:00:00");
    ::SendMessageW(Edit(), EM_SETSEL, 0, -1);
    ::SendMessageW(Edit(), WM_CUT, 0, 0);
    EXPECT_EQ(Text(), c.edits ? "" : "12:00:00");
  }
}

TEST_F(SpinEditControl, EnterReachesTheHoldingWindowAndNotTheText) {
  SetText("12:00:00");
  Key(VK_RETURN);
  Key(VK_ESCAPE);
  EXPECT_EQ(Text(), "12:00:00");
  EXPECT_EQ(form.dialog_keys, (std::vector<int>{13, 27}));
  EXPECT_EQ(changes, 0);
}

TEST_F(SpinEditControl, EachHalfOfTheDiagonalButtonAndTheFocus) {
  ::SetFocus(form.Handle());
  SetText("12:00:00");
  const POINT upper_left = InButton(0.2, 0.2);
  const POINT lower_right = InButton(0.8, 0.8);
  Press(upper_left);
  Release(upper_left);
  testing::Pump(50ms);
  EXPECT_EQ(Text(), "12:15:00");
  EXPECT_EQ(::GetFocus(), Edit()) << "a click gives the field the focus";
  Press(lower_right);
  Release(lower_right);
  testing::Pump(50ms);
  Press(lower_right);
  Release(lower_right);
  testing::Pump(50ms);
  EXPECT_EQ(Text(), "11:45:00");
  EXPECT_EQ(top_clicks, 1);
  EXPECT_EQ(bottom_clicks, 2);
  EXPECT_EQ(changes, 3);
}

TEST_F(SpinEditControl, HeldButtonRepeats) {
  SetText("00:00:00");
  const POINT upper_left = InButton(0.2, 0.2);
  Press(upper_left);
  testing::Pump(300ms);
  EXPECT_EQ(top_clicks, 1) << "no repeat before 400 ms";
  testing::Pump(1000ms);
  Release(upper_left);
  testing::Pump(300ms);
  // One click at once, then one after 400 ms and every 100 ms: about 11 in 1.3 s.
  EXPECT_GE(top_clicks, 5);
  // The bounds are wide because timer messages may come late.
  EXPECT_LE(top_clicks, 14);
  // Counted after a pump, so that the queued release has been handled; the next 300 ms would hold
  // about three repeats if the button still ran.
  const int after_release = top_clicks;
  testing::Pump(300ms);
  EXPECT_EQ(top_clicks, after_release);
}

TEST_F(SpinEditControl, StandardButtonsStepToo) {
  field->SetButtonKind(bkStandard);
  SetText("12:00:00");
  RECT r;
  ::GetClientRect(field->ButtonHandle(), &r);
  for (int y : {static_cast<int>(r.bottom / 4), static_cast<int>(r.bottom * 3 / 4)}) {
    ::PostMessageW(field->ButtonHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right / 2, y));
    ::PostMessageW(field->ButtonHandle(), WM_LBUTTONUP, 0, MAKELPARAM(r.right / 2, y));
    testing::Pump(100ms);
  }
  EXPECT_EQ(top_clicks, 1);
  EXPECT_EQ(bottom_clicks, 1);
  // One step up and one down cancel out, so the click counts are what show that both buttons
  // worked.
  EXPECT_EQ(Text(), "12:00:00");
}

TEST_F(SpinEditControl, ReadOnlyAndDisabledEditor) {
  SetText("12:00:00");
  ::SendMessageW(Edit(), EM_SETREADONLY, TRUE, 0);
  Key(VK_UP);
  EXPECT_EQ(Text(), "12:00:00");
  EXPECT_EQ(top_clicks, 0);
  ::SendMessageW(Edit(), EM_SETREADONLY, FALSE, 0);
  // Unlike read-only, a disabled editor refuses typing but still lets the arrow keys step.
  field->Logic().SetEditorEnabled(false);
  Type(L'5');
  EXPECT_EQ(Text(), "12:00:00");
  Key(VK_UP);
  EXPECT_EQ(Text(), "12:15:00");
}

TEST_F(SpinEditControl, LeavingTheFieldRewritesADayPastTheRange) {
  Key(VK_UP);  // the first step lowers MaxValue
  // Setting the text does not correct it; the rewrite comes when the focus moves from the field to
  // the form.
  SetText("25:00");
  ::SetFocus(Edit());
  ::SetFocus(form.Handle());
  EXPECT_EQ(Text(), "23:59:59");
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace orvanth
