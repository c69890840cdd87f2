// The file-name field as a real control: its browse dialog and its file name.
#include <gtest/gtest.h>

#include <thread>

#include "platform/exceptions.h"
#include "platform/win32/application.h"
#include "platform/win32/errors.h"
#include "platform/win32/filename_edit.h"
#include "platform/win32/form.h"
#include "platform/win32/text.h"
#include "test_support.h"

namespace orvanth {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using win32::Narrow;

constexpr int kFileNameBox = 0x47C;  // the file-name field of the open dialog

class BrowsingForm : public win32::TForm {
 public:
  explicit BrowsingForm(win32::TApplication& application)
      : TForm(application, L"FilenameEditTestForm", L"File name test", 100, 100, 400, 100) {}
};

// Waits on its own thread for the "Browse" dialog, records what it proposes and
// answers it, while the test's thread sits in the dialog's modal loop.
class DialogAnswer {
 public:
  DialogAnswer(std::wstring file_to_type, int button) : file_(std::move(file_to_type)), button_(button) {
    thread_ = std::thread([this] { Run(); });
  }
  ~DialogAnswer() { Wait(); }
  // Waits until the dialog was answered, or was not found in time.
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }
  // Read these after Wait().
  std::wstring proposed_name;
  bool seen = false;

 private:
  void Run() {
    HWND dialog = nullptr;
    for (int i = 0; i < 300 && !dialog; ++i) {
      dialog = ::FindWindowW(L"#32770", L"Browse");
      if (!dialog) ::Sleep(50);
    }
    if (!dialog) return;
    ::Sleep(300);
    HWND name_box = ::GetDlgItem(dialog, kFileNameBox);
    wchar_t text[1024] = {};
    ::GetWindowTextW(name_box, text, 1024);
    proposed_name = text;
    if (!file_.empty()) ::SetWindowTextW(name_box, file_.c_str());
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button_, BN_CLICKED), 0);
    seen = true;
  }

  std::wstring file_;
  int button_;
  std::thread thread_;
};

class FilenameEditControl : public ::testing::Test {
 protected:
  FilenameEditControl() { form.Show(); }
  void AltDown() {
    ::PostMessageW(field.Handle(), WM_SYSKEYDOWN, VK_DOWN, 1 | (1 << 29));
    testing::Pump(200ms);
  }

  win32::TApplication application;
  testing::CapturedErrors captured;
  std::vector<std::string>& errors = captured.messages;
  BrowsingForm form{application};
  win32::TFilenameEdit field{form, 36, 4, 329, 21, L"FE"};
  testing::ScratchDir scratch{L"orvanth browse"};
};

TEST_F(FilenameEditControl, PlainPathsOfExistingAndMissingFiles) {
  const fs::path file = scratch.path() / L"My Studio.exe";
  testing::WriteFileUtf8(file, "x");
  field.SetFileName(Narrow(file.wstring()));
  EXPECT_EQ(field.Text(), "\"" + Narrow(file.wstring()) + "\"");
  EXPECT_EQ(field.FileName(), Narrow(file.wstring()));
  field.SetText(Narrow(file.wstring()));  // typed without quotes: the existing file is used whole
  EXPECT_EQ(field.FileName(), Narrow(file.wstring()));
  const std::string missing = Narrow((scratch.path() / L"Missing Studio.exe").wstring());
  field.SetText(missing);  // no such file: only the first word counts
  EXPECT_EQ(field.FileName(), missing.substr(0, missing.find(' ')));
  EXPECT_THROW(field.SetFileName("C:\\a|b.exe"), EComboEditError);
  EXPECT_EQ(field.Text(), missing) << "a refused value changes nothing";
}

TEST_F(FilenameEditControl, AltDownBrowsesAndCancelChangesNothing) {
  const fs::path file = scratch.path() / L"Studio.exe";
  testing::WriteFileUtf8(file, "x");
  field.SetFileName(Narrow(file.wstring()));
  const std::string before = field.Text();
  {
    DialogAnswer answer(L"", IDCANCEL);
    AltDown();  // returns once the dialog's modal loop has ended
    answer.Wait();
    EXPECT_TRUE(answer.seen) << "no dialog titled Browse";
    EXPECT_EQ(answer.proposed_name, L"Studio.exe");
  }
  EXPECT_EQ(field.Text(), before);
  EXPECT_EQ(::GetFocus(), field.Handle());
  EXPECT_TRUE(errors.empty());
}

TEST_F(FilenameEditControl, TheBrowseButtonOpensTheDialog) {
  const HWND button = ::FindWindowExW(field.Handle(), nullptr, L"Button", nullptr);
  ASSERT_TRUE(button);
  {
    DialogAnswer answer(L"", IDCANCEL);
    ::PostMessageW(button, BM_CLICK, 0, 0);
    testing::Pump(200ms);  // the click opens the dialog, whose loop runs until it is answered
    answer.Wait();
    EXPECT_TRUE(answer.seen) << "no dialog titled Browse";
  }
  EXPECT_EQ(field.Text(), "FE");
}

TEST_F(FilenameEditControl, ChosenPathIsQuotedWhenItHoldsASpace) {
  const fs::path chosen = scratch.path() / L"New Studio.exe";
  testing::WriteFileUtf8(chosen, "x");
  {
    DialogAnswer answer(chosen.wstring(), IDOK);
    field.Browse();
    answer.Wait();
    EXPECT_TRUE(answer.seen);
  }
  EXPECT_EQ(field.Text(), "\"" + Narrow(chosen.wstring()) + "\"");
  EXPECT_EQ(field.FileName(), Narrow(chosen.wstring()));
}

}  // namespace
}  // namespace orvanth
