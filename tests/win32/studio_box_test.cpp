// The box that stops the studio, looked for and read on real windows of this
// process: a disabled main window with a system dialog (#32770) or a box of
// another class before it, and the windows that are no box (hidden, disabled,
// a tooltip) beside them.
#include "watch/win32/studio_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/text.h"

namespace orvanth::win32 {
namespace {

class StudioBox : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OrvanthTestBox";
    ::RegisterClassExW(&wc);
    main_ = Make(0, L"OrvanthTestBox", L"Studio", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr);
  }
  void TearDown() override {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) ::DestroyWindow(*it);
  }
  HWND Make(DWORD ex_style, const wchar_t* class_name, const wchar_t* text, DWORD style, HWND parent,
            int id = 0) {
    const HWND window = ::CreateWindowExW(ex_style, class_name, text, style, 10, 10, 200, 100, parent,
                                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                          ::GetModuleHandleW(nullptr), nullptr);
    EXPECT_TRUE(window) << ::GetLastError();
    made_.push_back(window);
    return window;
  }
  // A system box as MessageBoxW makes it: its icon, its text, its button.
  HWND SystemBox(const wchar_t* caption, const wchar_t* text) {
    const HWND box = Make(0, L"#32770", caption, WS_POPUP | WS_CAPTION | WS_VISIBLE, main_);
    Make(0, L"Static", L"#32513", WS_CHILD | WS_VISIBLE | SS_ICON, box, 20);
    Make(0, L"Static", text, WS_CHILD | WS_VISIBLE, box, 0xFFFF);
    Make(0, L"Button", L"OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, box, IDOK);
    return box;
  }
  HWND Find() const { return FindBlockingBox(main_, ::GetCurrentProcessId()); }

  HWND main_ = nullptr;
  std::vector<HWND> made_;
};

TEST_F(StudioBox, OnlyADisabledWindowHasABoxAndTheSystemsComesFirst) {
  const HWND own = Make(0, L"OrvanthTestBox", L"Ошибка", WS_POPUP | WS_CAPTION | WS_VISIBLE, main_);
  EXPECT_EQ(Find(), nullptr) << "the window is enabled";
  ::EnableWindow(main_, FALSE);
  EXPECT_EQ(Find(), own) << "a box of the program's own class";
  const HWND system = SystemBox(L"Orvanth", L"Access violation");
  EXPECT_EQ(Find(), system);
  ::ShowWindow(system, SW_HIDE);
  EXPECT_EQ(Find(), own) << "a hidden box stands before nothing";
  ::EnableWindow(own, FALSE);
  Make(WS_EX_TOPMOST, L"tooltips_class32", L"", WS_POPUP | WS_VISIBLE, main_);
  EXPECT_EQ(Find(), nullptr) << "a disabled box, a tooltip";
  EXPECT_EQ(FindBlockingBox(main_, ::GetCurrentProcessId() + 4), nullptr) << "another process's windows";
  ::EnableWindow(main_, TRUE);
  ::EnableWindow(own, TRUE);
  EXPECT_EQ(Find(), nullptr);
}

TEST_F(StudioBox, ItsCaptionAndTextAreReadWithoutTheButtonsOfASystemBox) {
  const HWND system = SystemBox(L"Orvanth Studio", L"Access violation at address 0040A1B2. Ошибка чтения.");
  EXPECT_EQ(ReadBoxText(system),
            (BoxText{"Orvanth Studio", "Access violation at address 0040A1B2. Ошибка чтения."}));
  const HWND own = Make(0, L"OrvanthTestBox", L"Сохранение", WS_POPUP | WS_CAPTION | WS_VISIBLE, main_);
  Make(0, L"Static", L"#32515", WS_CHILD | WS_VISIBLE | SS_ICON, own);
  Make(0, L"Edit", L"Проект не сохранён", WS_CHILD | WS_VISIBLE, own);
  Make(0, L"Button", L"Повторить", WS_CHILD | WS_VISIBLE, own);
  Make(0, L"Button", L"Hidden", WS_CHILD, own);
  EXPECT_EQ(ReadBoxText(own), (BoxText{"Сохранение", "Проект не сохранён Повторить"}));
}

// 500 characters in all, caption included, and no half of a character outside
// the Basic Multilingual Plane at the cut.
TEST_F(StudioBox, AtMostFiveHundredCharactersAreRead) {
  const std::wstring caption(100, L'c');
  std::wstring text(399, L't');
  text += L"\U0001F600 and more";
  const HWND system = SystemBox(caption.c_str(), text.c_str());
  const BoxText read = ReadBoxText(system);
  EXPECT_EQ(read.caption, Narrow(caption));
  EXPECT_EQ(read.text, std::string(399, 't'));
  const std::wstring long_caption(600, L'c');
  const HWND long_box = SystemBox(long_caption.c_str(), L"text");
  EXPECT_EQ(ReadBoxText(long_box), (BoxText{std::string(500, 'c'), ""}));
}

// A studio run as administrator: Windows lets no WM_GETTEXT through to it from
// the watchdog (Wine, with no integrity levels, lets every one through). The
// box still has the caption the system keeps, and no text.
TEST_F(StudioBox, ABoxThatRefusesEveryMessageStillGivesItsCaption) {
  const HWND system = SystemBox(L"Orvanth Studio", L"Access violation");
  const WindowTextReader refused = [](HWND, std::size_t) -> std::optional<std::wstring> {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return std::nullopt;
  };
  EXPECT_EQ(ReadBoxText(system, refused), (BoxText{"Orvanth Studio", ""}));
  // Or lets it through and drops it: an answer of nothing.
  const WindowTextReader dropped = [](HWND, std::size_t) -> std::optional<std::wstring> { return std::wstring(); };
  EXPECT_EQ(ReadBoxText(system, dropped), (BoxText{"Orvanth Studio", ""}));
}

}  // namespace
}  // namespace orvanth::win32
