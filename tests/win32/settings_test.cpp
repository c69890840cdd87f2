#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "platform/exceptions.h"
#include "platform/win32/ini_file.h"
#include "platform/win32/locale.h"
#include "platform/win32/text.h"
#include "restart/moment.h"
#include "restart/target.h"
#include "settings/settings.h"
#include "settings/settings_fakes.h"
#include "settings/settings_path.h"
#include "test_support.h"

namespace orvanth {
namespace {

namespace fs = std::filesystem;
using win32::Narrow;

class SettingsFile : public ::testing::Test {
 protected:
  SettingsFile() { time_.value = 0.5; }  // so that a load that sets nothing shows

  void Load() {
    win32::TIniFile ini(Narrow(ini_path_.wstring()));
    ReadSettings(ini, file_, time_, format_);
  }
  void Save() {
    win32::TIniFile ini(Narrow(ini_path_.wstring()));
    WriteSettings(ini, file_, time_, format_);
  }
  std::string Text() { return testing::ReadFileUtf8(ini_path_); }

  testing::ScratchDir scratch_{L"orvanth settings"};
  fs::path ini_path_ = scratch_.path() / L"RestartOrvanth.ini";
  FakeFileField file_;
  FakeTimeField time_;
  TimeFormat format_;
};

TEST_F(SettingsFile, NoFileGivesDefaultsAndTheSaveCreatesItStudioFirst) {
  Load();
  EXPECT_FALSE(fs::exists(ini_path_)) << "the load never creates the file";
  EXPECT_EQ(file_.text, kDefaultTargetPath);
  EXPECT_EQ(time_.value, 0.0);
  time_.value = EncodeTimeOfDay(6, 30, 0, 0);
  Save();
  const std::string text = Text();
  EXPECT_EQ(text.find("[Setting]"), 0u) << text;
  const auto studio = text.find("Studio=C:\\Program Files\\Orvanth\\OrvanthStudio.exe");
  const auto time = text.find("Time=6:30:00");
  ASSERT_NE(studio, std::string::npos) << text;
  ASSERT_NE(time, std::string::npos) << text;
  EXPECT_LT(studio, time);
  Load();
  EXPECT_DOUBLE_EQ(time_.value, EncodeTimeOfDay(6, 30, 0, 0));
}

TEST_F(SettingsFile, EmptyStudioStaysEmptyUntilTheSave) {
  testing::WriteFileUtf8(ini_path_, "[Setting]\r\nStudio=\r\nTime=abc\r\n");
  Load();
  EXPECT_EQ(file_.text, "");
  EXPECT_EQ(time_.value, 0.0);
  Save();
  EXPECT_EQ(file_.text, kDefaultTargetPath);
  EXPECT_NE(Text().find("Studio=C:\\Program Files\\Orvanth\\OrvanthStudio.exe"), std::string::npos);
}

TEST_F(SettingsFile, TheSaveLeavesEverythingElseAsItWas) {
  testing::WriteFileUtf8(ini_path_,
                         "; kept\r\n[Other]\r\nStudio=elsewhere\r\n[Setting]\r\nNote=keep me\r\nStudio=old\r\n"
                         "Time=1:00:00\r\n[Last]\r\nx=1\r\n");
  file_.text = "D:\\Studio\\s.exe";
  time_.value = EncodeTimeOfDay(2, 0, 0, 0);
  Save();
  EXPECT_EQ(Text(),
            "; kept\r\n[Other]\r\nStudio=elsewhere\r\n[Setting]\r\nNote=keep me\r\nStudio=D:\\Studio\\s.exe\r\n"
            "Time=2:00:00\r\n[Last]\r\nx=1\r\n");
}

TEST_F(SettingsFile, UnwritableFileNamesTheFullPathAndStaysUnchanged) {
  const std::string before = "[Setting]\r\nStudio=old\r\nTime=1:00:00\r\n";
  testing::WriteFileUtf8(ini_path_, before);
  // Another program holds the file open without sharing it for writing.
  win32::UniqueHandle lock(::CreateFileW(ini_path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_NE(lock.get(), INVALID_HANDLE_VALUE);
  file_.text = "D:\\new.exe";
  try {
    Save();
    FAIL() << "no error";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + Narrow(ini_path_.wstring()));
  }
  lock.reset();
  EXPECT_EQ(Text(), before);
}

// The file's text when it is UTF-16LE with a byte-order mark; nullopt otherwise.
std::optional<std::string> Utf16Text(const fs::path& file) {
  const std::string bytes = testing::ReadFileUtf8(file);
  if (bytes.size() < 2 || bytes.size() % 2 || bytes.compare(0, 2, "\xFF\xFE") != 0) return std::nullopt;
  std::wstring text(bytes.size() / 2 - 1, L'\0');
  std::memcpy(text.data(), bytes.data() + 2, bytes.size() - 2);
  return Narrow(text);
}

// Outside code page 1252 and 1251 alike.
constexpr char kUnicodePath[] = "C:\\Ελληνικά\\工作室\\OrvanthStudio.exe";

TEST_F(SettingsFile, AValueOutsideTheAnsiCodePageTurnsTheFileIntoUtf16KeepingEveryLine) {
  const std::string before =
      "; kept\r\n[Other]\r\nStudio=elsewhere\r\n[Setting]\r\nNote=keep me\r\nStudio=old\r\n"
      "Time=1:00:00\r\n[Last]\r\nx=1\r\n";
  testing::WriteFileUtf8(ini_path_, before);
  file_.text = kUnicodePath;
  time_.value = EncodeTimeOfDay(2, 0, 0, 0);
  Save();
  const auto text = Utf16Text(ini_path_);
  ASSERT_TRUE(text) << "not UTF-16: " << Text();
  EXPECT_EQ(*text, "; kept\r\n[Other]\r\nStudio=elsewhere\r\n[Setting]\r\nNote=keep me\r\nStudio=" +
                       std::string(kUnicodePath) + "\r\nTime=2:00:00\r\n[Last]\r\nx=1\r\n");
  file_.text.clear();
  Load();
  EXPECT_EQ(file_.text, kUnicodePath);
  EXPECT_FALSE(fs::exists(ini_path_.wstring() + L".new"));
  // Once UTF-16, the file stays so, whatever the next values are.
  file_.text = "C:\\plain.exe";
  Save();
  EXPECT_NE(Utf16Text(ini_path_).value_or("not UTF-16").find("Studio=C:\\plain.exe\r\n"), std::string::npos);
}

TEST_F(SettingsFile, ANewFileIsUtf16OnlyWhenAValueNeedsIt) {
  Save();
  EXPECT_FALSE(Utf16Text(ini_path_)) << "every value fits: the file is ANSI";
  fs::remove(ini_path_);
  file_.text = kUnicodePath;
  Save();
  const auto text = Utf16Text(ini_path_);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find(std::string("Studio=") + kUnicodePath + "\r\n"), std::string::npos) << *text;
}

TEST_F(SettingsFile, AConversionTheSystemRefusesLeavesTheFileWhole) {
  const std::string before = "[Setting]\r\nStudio=old\r\nTime=1:00:00\r\n";
  testing::WriteFileUtf8(ini_path_, before);
  win32::UniqueHandle lock(::CreateFileW(ini_path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_NE(lock.get(), INVALID_HANDLE_VALUE);
  file_.text = kUnicodePath;
  EXPECT_THROW(Save(), EIniFileException);
  lock.reset();
  EXPECT_EQ(Text(), before);
  EXPECT_FALSE(fs::exists(ini_path_.wstring() + L".new"));
}

TEST_F(SettingsFile, LongValuesAreCutTo2047Characters) {
  const std::string long_path = "C:\\" + std::string(2100, 'a') + ".exe";
  testing::WriteFileUtf8(ini_path_, "[Setting]\r\nStudio=" + long_path + "\r\n");
  Load();
  EXPECT_EQ(file_.text, long_path.substr(0, 2047));
}

TEST_F(SettingsFile, UnicodeFileKeepsPathsOutsideTheAnsiCodePage) {
  // The profile functions create a new file in the ANSI code page; a file saved
  // in UTF-16 stays UTF-16 and holds any path.
  const std::wstring header = L"\xFEFF[Setting]\r\n";
  testing::WriteFileUtf8(ini_path_, std::string(reinterpret_cast<const char*>(header.data()), header.size() * 2));
  file_.text = "C:\\Студия\\スタジオ.exe";
  Save();
  file_.text.clear();
  Load();
  EXPECT_EQ(file_.text, "C:\\Студия\\スタジオ.exe");
}

TEST(SettingsPath, IsBesideTheRunningExecutable) {
  const fs::path settings(win32::Widen(SettingsPathFor(Narrow(win32::ModulePath()))));
  EXPECT_EQ(settings, testing::BinDir() / L"win32_tests.ini");
}

TEST(LocaleTimeFormat, RealLocales) {
  const LCID original = ::GetThreadLocale();
  // Whether the hours get a leading zero differs between Windows versions for
  // some locales, so either form is taken where that is so.
  const struct {
    LCID locale;
    const char* morning;
    const char* morning_zero;
    const char* evening;
  } cases[] = {
      {MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT), "6:30:00 AM", "6:30:00 AM", "6:30:00 PM"},
      {MAKELCID(MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA), SORT_DEFAULT), "6:30:00", "06:30:00", "18:30:00"},
      {MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK), SORT_DEFAULT), "06:30:00", "06:30:00", "18:30:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.evening);
    ASSERT_TRUE(::SetThreadLocale(c.locale));
    const TimeFormat f = win32::ReadTimeFormat(::GetThreadLocale());
    const std::string morning = TimeToText(EncodeTimeOfDay(6, 30, 0, 0), f);
    EXPECT_TRUE(morning == c.morning || morning == c.morning_zero) << morning;
    EXPECT_EQ(TimeToText(EncodeTimeOfDay(18, 30, 0, 0), f), c.evening);
    EXPECT_DOUBLE_EQ(TextToTime(c.evening, f), EncodeTimeOfDay(18, 30, 0, 0));
  }
  ::SetThreadLocale(original);
}

TEST(LocaleTimeFormat, ReloadReadsTheUserDefaultLocale) {
  ::SetThreadLocale(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT));
  win32::ReloadTimeFormatFromUserDefault();
  EXPECT_EQ(::GetThreadLocale(), ::GetUserDefaultLCID());
  const TimeFormat expected = win32::ReadTimeFormat(::GetUserDefaultLCID());
  EXPECT_EQ(TimeToText(0.75, win32::CurrentTimeFormat()), TimeToText(0.75, expected));
}

}  // namespace
}  // namespace orvanth
