/*
 * Runs the load and the save of the settings against real ini files in a scratch folder, with fake
 * fields standing where the window's would. A save carries the fields through WriteSettings into
 * the file, a load brings them back through ReadSettings, and the tests then compare the fields,
 * the file's bytes or both. Much of the work is on the switch of a file from ANSI to UTF-16,
 * including the steps that Windows may refuse halfway. The last tests leave the ini file aside for
 * the settings path and for the time format, which depends on the thread's locale.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "platform/exceptions.h"
#include "platform/file_replace.h"
#include "platform/moment.h"
#include "platform/win32/file_system.h"
#include "platform/win32/ini_file.h"
#include "platform/win32/locale.h"
#include "platform/win32/text.h"
#include "settings/settings.h"
#include "settings/settings_fakes.h"
#include "settings/settings_path.h"
#include "test_support.h"
#include "watch/target.h"

namespace orvanth {
namespace {

namespace fs = std::filesystem;
using win32::Narrow;

// Load and Save share nothing but the file at ini_path_ and the fields, so a test can change
// either between two calls and see just that change carried over.
class SettingsFile : public ::testing::Test {
 protected:
  SettingsFile() { time_.value = 0.5; }  // so that a load that sets nothing shows

  // The ini object is made anew for each call, so the values come from the disk as it is now. A
  // load may also change the disk: when a switch to UTF-16 stopped halfway, it puts the old file
  // back at its path.
  void Load() {
    win32::TIniFile ini(Narrow(ini_path_.wstring()));
    ReadSettings(ini, file_, time_, format_);
  }
  void Save() {
    win32::TIniFile ini(Narrow(ini_path_.wstring()));
    WriteSettings(ini, file_, time_, format_);
  }
  // The bytes as they stand, with no decoding: fit for comparing an ANSI file, while a UTF-16 one
  // has to go through Utf16Text.
  std::string Text() { return testing::ReadFileUtf8(ini_path_); }

  // Declared before ini_path_, which is built from it: members are initialised in the order of
  // their declaration.
  testing::ScratchDir scratch_{L"orvanth settings"};
  fs::path ini_path_ = scratch_.path() / L"RestartOrvanth.ini";
  FakeFileField file_;
  FakeTimeField time_;
  TimeFormat format_;
};

// The load fills the fields with defaults but leaves the disk alone; the file comes with the first
// save. The second load proves that the time written as 6:30:00 reads back as the same value.
TEST_F(SettingsFile, NoFileGivesDefaultsAndTheSaveCreatesItStudioFirst) {
  Load();
  EXPECT_FALSE(fs::exists(ini_path_)) << "the load never creates the file";
  EXPECT_EQ(file_.text, kDefaultTargetPath);
  EXPECT_EQ(time_.value, 0.0);
  time_.value = EncodeTimeOfDay(6, 30, 0, 0);
  Save();
  const std::string text = Text();
  // Position 0 means that the section header is the very start of the file, with no byte-order
  // mark or blank line ahead of it.
  EXPECT_EQ(text.find("[Setting]"), 0u) << text;
  const auto studio = text.find("Studio=C:\\Program Files\\Orvanth\\OrvanthStudio.exe");
  const auto time = text.find("Time=6:30:00");
  ASSERT_NE(studio, std::string::npos) << text;
  ASSERT_NE(time, std::string::npos) << text;
  EXPECT_LT(studio, time);
  Load();
  EXPECT_DOUBLE_EQ(time_.value, EncodeTimeOfDay(6, 30, 0, 0));
}

// An empty Studio is a value of its own to the load, not a missing one, so the default does not
// replace it there. The save puts the default into the field as well as the file. A Time that is
// no time, here abc, loads as 0.
TEST_F(SettingsFile, EmptyStudioStaysEmptyUntilTheSave) {
  testing::WriteFileUtf8(ini_path_, "[Setting]\r\nStudio=\r\nTime=abc\r\n");
  Load();
  EXPECT_EQ(file_.text, "");
  EXPECT_EQ(time_.value, 0.0);
  Save();
  EXPECT_EQ(file_.text, kDefaultTargetPath);
  EXPECT_NE(Text().find("Studio=C:\\Program Files\\Orvanth\\OrvanthStudio.exe"), std::string::npos);
}

// Studio stands in two sections here, so a save that looked for the key without its section would
// change the wrong line. The comment, the foreign key Note and the order of the lines must come
// through too.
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
  // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null. Without this check a lock
  // that was never taken would let the save succeed and the test would blame the wrong thing.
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
  // An odd number of bytes cannot be whole UTF-16 units, and without the mark FF FE the file
  // counts as some other encoding.
  if (bytes.size() < 2 || bytes.size() % 2 || bytes.compare(0, 2, "\xFF\xFE") != 0) return std::nullopt;
  // The mark is one unit and is left out: a file of 10 bytes has 5 units and gives 4 characters.
  // The copy needs no swapping, as wchar_t on Windows is itself a little-endian 16-bit unit.
  std::wstring text(bytes.size() / 2 - 1, L'\0');
  std::memcpy(text.data(), bytes.data() + 2, bytes.size() - 2);
  return Narrow(text);
}

// Outside code page 1252 and 1251 alike.
constexpr char kUnicodePath[] = "C:\\Ελληνικά\\工作室\\OrvanthStudio.exe";

// An ANSI file cannot hold the path, so the whole file is converted, and lines the save has no
// interest in must survive that. The file with .new at its end is a step of the conversion and
// must be gone afterwards.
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
  // Emptied first, so that the path found after the load can have come from the file alone.
  file_.text.clear();
  Load();
  EXPECT_EQ(file_.text, kUnicodePath);
  EXPECT_FALSE(fs::exists(ini_path_.wstring() + L".new"));
  // Once UTF-16, the file stays so, whatever the next values are.
  file_.text = "C:\\plain.exe";
  Save();
  EXPECT_NE(Utf16Text(ini_path_).value_or("not UTF-16").find("Studio=C:\\plain.exe\r\n"), std::string::npos);
}

// The encoding of a new file follows the values of its first save: ANSI for the first one here,
// UTF-16 once the file is removed and a Greek and Chinese path is saved.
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

// The lock shares reading but neither writing nor deletion, so the old text can be read for the
// conversion while the file itself cannot be replaced. The save must then throw, keep the old
// bytes and clear away its .new file.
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

// The bytes of `utf8` in the encodings a settings file may come in.
std::string InAnsi(const std::string& utf8) {
  const std::wstring wide = win32::Widen(utf8);
  // The first call has no buffer and returns the length needed; the second fills a string of just
  // that size. A character that the code page lacks is replaced without an error, so the text
  // given should fit it.
  const int n = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                      nullptr);
  std::string bytes(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), n, nullptr, nullptr);
  return bytes;
}
// The mark and then the high byte of each unit first: Ж, U+0416, becomes 04 16.
std::string InUtf16Be(const std::string& utf8) {
  std::string bytes = "\xFE\xFF";
  for (const wchar_t c : win32::Widen(utf8)) {
    bytes.push_back(static_cast<char>(c >> 8));
    bytes.push_back(static_cast<char>(c & 0xFF));
  }
  return bytes;
}
std::string WithCrOnly(std::string text) {
  // Takes out the line feed and searches on from the carriage return that stays. In a, CR LF, CR
  // LF, b the pair at 1 loses its LF, the next pair is then found at 2, and a, CR, CR, b is left.
  for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at + 1, 1);
  return text;
}

struct Entry {
  const char* section;
  const char* key;
  const char* value;
};

// Files as other programs leave them: Notepad's UTF-8 with a mark, UTF-16
// big-endian, old Mac line ends, comments. Saved with a value outside the ANSI
// code page and with a plain one, each reads back whole: every key of every
// section, every comment line, one [Setting] section, the new value.
TEST_F(SettingsFile, FilesInOtherEncodingsKeepEveryLineThroughASave) {
  const std::string unicode_text =
      "[Setting]\r\n; the studio\r\nStudio=D:\\old.exe\r\nTime=1:00:00\r\nx=Ж\r\n\r\n[Other]\r\n"
      "; ελληνικά\r\ny=工作室\r\nz=plain\r\n";
  const std::vector<Entry> unicode_entries = {{"Setting", "x", "Ж"}, {"Other", "y", "工作室"}, {"Other", "z", "plain"}};
  const std::string latin_text =
      "; Einstellungen für die Überwachung\r\n[Setting]\r\nStudio=D:\\Ablage\\old.exe\r\nTime=1:00:00\r\n"
      "; ende\r\n[Other]\r\nwert=größe\r\n";
  const std::vector<Entry> latin_entries = {{"Other", "wert", "größe"}};
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> comments;
    std::vector<Entry> entries;
    // True for the ANSI files: a plain path leaves them ANSI. Files that come with a Unicode mark
    // end as UTF-16 little-endian even for a plain path.
    bool stays_ansi_for_a_plain_value;
  } cases[] = {
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + unicode_text, {"; the studio", "; ελληνικά"}, unicode_entries, false},
      {"UTF-16 big-endian", InUtf16Be(unicode_text), {"; the studio", "; ελληνικά"}, unicode_entries, false},
      {"ANSI with comments", InAnsi(latin_text), {"; Einstellungen für die Überwachung", "; ende"}, latin_entries,
       true},
      {"ANSI with CR line ends", InAnsi(WithCrOnly(latin_text)), {"; Einstellungen für die Überwachung", "; ende"},
       latin_entries, true},
  };
  for (const auto& c : cases) {
    for (const std::string& studio : {std::string(kUnicodePath), std::string("C:\\plain.exe")}) {
      SCOPED_TRACE(std::string(c.name) + ", saving " + studio);
      // The original bytes are written again for each path, so the second save does not start from
      // what the first one converted.
      testing::WriteFileUtf8(ini_path_, c.bytes);
      file_.text = studio;
      time_.value = EncodeTimeOfDay(2, 0, 0, 0);
      Save();
      const bool plain = studio == "C:\\plain.exe";
      if (plain && c.stays_ansi_for_a_plain_value) {
        EXPECT_FALSE(Utf16Text(ini_path_)) << "an ANSI file stays ANSI while every value fits";
      } else {
        const auto text = Utf16Text(ini_path_);
        ASSERT_TRUE(text) << "not UTF-16LE: " << Text();
        // The file's own mark is already cut off by Utf16Text. One found here would be the mark of
        // the old encoding, carried into the text as a character.
        EXPECT_EQ(text->find("\xEF\xBB\xBF"), std::string::npos) << "no mark inside the text: " << *text;
        for (const std::string& comment : c.comments) EXPECT_NE(text->find(comment), std::string::npos) << *text;
        const auto first = text->find("[Setting]");
        // A second header would mean that the save did not recognise the first, as can happen when
        // a mark sticks to it, and added a section of its own.
        EXPECT_EQ(text->find("[Setting]", first + 1), std::string::npos) << "one [Setting] section: " << *text;
      }
      win32::TIniFile ini(Narrow(ini_path_.wstring()));
      // The question mark is the default for a missing key. No expected value equals it, so a lost
      // key cannot pass for one that was kept.
      EXPECT_EQ(ini.ReadString("Setting", "Studio", "?"), studio);
      EXPECT_EQ(ini.ReadString("Setting", "Time", "?"), "2:00:00");
      for (const Entry& e : c.entries) EXPECT_EQ(ini.ReadString(e.section, e.key, "?"), e.value) << e.key;
      EXPECT_FALSE(fs::exists(ini_path_.wstring() + L".new"));
      EXPECT_FALSE(fs::exists(ini_path_.wstring() + L".old"));
    }
  }
}

// The system's file steps, with one or more calls refused as Windows refuses
// them. A replace refused with ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 first does
// what Windows has done by then: the old file stands under the backup name.
class RefusingFileSteps : public FileSteps {
 public:
  // Calls by step and file name: "read RestartOrvanth.ini", "move RestartOrvanth.ini.old".
  std::map<std::string, FileError> refuse;

  FileContent Read(const std::string& path) override {
    if (const FileError e = Refused("read", path)) return {FileContent::State::kFailed, {}, e};
    return system_.Read(path);
  }
  std::unique_ptr<NewFile> Create(const std::string& path, FileError& error) override {
    // The assignment is meant: the error goes to the caller and decides the branch at once. It is
    // 0 when nothing is refused, and the real step then sets it.
    if ((error = Refused("create", path))) return nullptr;
    return system_.Create(path, error);
  }
  FileError Replace(const std::string& replaced, const std::string& replacement,
                    const std::string& backup) override {
    const FileError e = Refused("replace", replaced);
    // The move has to happen before the error is returned, since the caller's recovery starts from
    // that state: nothing at the path, the old file at the backup name and the new one still under
    // its own.
    if (e == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
      EXPECT_TRUE(::MoveFileExW(win32::Widen(replaced).c_str(), win32::Widen(backup).c_str(), 0));
    }
    return e ? e : system_.Replace(replaced, replacement, backup);
  }
  FileError Move(const std::string& from, const std::string& to) override {
    // Looked up by the name moved from, not the target. Putting .old back and putting .new in its
    // place can thus be refused separately, though both aim at the same path.
    if (const FileError e = Refused("move", from)) return e;
    return system_.Move(from, to);
  }
  FileError Delete(const std::string& path) override {
    if (const FileError e = Refused("delete", path)) return e;
    return system_.Delete(path);
  }
  bool Exists(const std::string& path) override { return system_.Exists(path); }

 private:
  FileError Refused(const std::string& step, const std::string& path) {
    // Just the file name goes into the key, so the tables need not know the scratch folder. A step
    // that is not listed gives 0, which stands for success, and goes on to the real system.
    const auto it = refuse.find(step + " " + Narrow(fs::path(win32::Widen(path)).filename().wstring()));
    return it == refuse.end() ? 0 : it->second;
  }
  win32::SystemFileSteps system_;
};

// The recovery is tried in order: after a replace that stops halfway the old file is moved back;
// if that is refused, the new one is moved into place, and the save counts as done. When both
// moves are refused, the save fails and both files stay beside the empty path.
TEST_F(SettingsFile, ARefusedStepOfTheSwitchLeavesTheWholeOldFileOrTheWholeNewOne) {
  const std::string before = "[Setting]\r\n; kept\r\nStudio=old\r\nTime=1:00:00\r\n";
  const std::wstring fresh = ini_path_.wstring() + L".new", old = ini_path_.wstring() + L".old";
  const struct {
    const char* name;
    std::map<std::string, FileError> refuse;
    bool saved;
    // What may lie beside the settings file afterwards. Both are false unless both moves were
    // refused, as a leftover .old or .new is otherwise cleaned up or never made.
    bool old_left, new_left;
  } cases[] = {
      {"read: sharing violation", {{"read RestartOrvanth.ini", ERROR_SHARING_VIOLATION}}, false, false, false},
      {"read: lock violation", {{"read RestartOrvanth.ini", ERROR_LOCK_VIOLATION}}, false, false, false},
      {"create: access denied", {{"create RestartOrvanth.ini.new", ERROR_ACCESS_DENIED}}, false, false, false},
      {"replace: unable to remove replaced", {{"replace RestartOrvanth.ini", ERROR_UNABLE_TO_REMOVE_REPLACED}},
       false, false, false},
      {"replace: unable to move replacement", {{"replace RestartOrvanth.ini", ERROR_UNABLE_TO_MOVE_REPLACEMENT}},
       false, false, false},
      {"replace stops halfway: the old file goes back",
       {{"replace RestartOrvanth.ini", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2}}, false, false, false},
      {"replace stops halfway, the old file held: the new one takes its place",
       {{"replace RestartOrvanth.ini", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2},
        {"move RestartOrvanth.ini.old", ERROR_SHARING_VIOLATION}},
       true, false, false},
      {"replace stops halfway, both held: both stay",
       {{"replace RestartOrvanth.ini", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2},
        {"move RestartOrvanth.ini.old", ERROR_SHARING_VIOLATION},
        {"move RestartOrvanth.ini.new", ERROR_ACCESS_DENIED}},
       false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::WriteFileUtf8(ini_path_, before);
    RefusingFileSteps steps;
    steps.refuse = c.refuse;
    bool saved = true;
    try {
      win32::TIniFile ini(Narrow(ini_path_.wstring()), steps);
      // Written straight through the ini object, since the fixture's Save has no way to pass other
      // file steps. Time is not written, so it stays 1:00:00 in the saved cases.
      ini.WriteString("Setting", "Studio", kUnicodePath);
    } catch (const EIniFileException& e) {
      saved = false;
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + Narrow(ini_path_.wstring()));
    }
    EXPECT_EQ(saved, c.saved);
    EXPECT_EQ(fs::exists(old), c.old_left);
    EXPECT_EQ(fs::exists(fresh), c.new_left);
    if (saved) {
      EXPECT_EQ(Utf16Text(ini_path_).value_or("not UTF-16"),
                "[Setting]\r\n; kept\r\nStudio=" + std::string(kUnicodePath) + "\r\nTime=1:00:00\r\n");
    } else if (!c.old_left) {
      EXPECT_EQ(Text(), before);
    } else {
      // Nothing at the path, the old file whole beside it: the next start puts it back.
      EXPECT_FALSE(fs::exists(ini_path_));
      EXPECT_EQ(testing::ReadFileUtf8(old), before);
      // The new file holds the old text in UTF-16, still with Studio=old: the conversion comes
      // first, and the new value is not written unless the converted file gets into place.
      EXPECT_EQ(Utf16Text(fresh).value_or("not UTF-16"), "[Setting]\r\n; kept\r\nStudio=old\r\nTime=1:00:00\r\n");
      // This load uses the real file steps, with nothing refused. It finds the path empty,
      // restores the old file from its backup name and reads that, so the settings are back
      // although the save failed.
      Load();
      EXPECT_EQ(file_.text, "old");
      EXPECT_DOUBLE_EQ(time_.value, EncodeTimeOfDay(1, 0, 0, 0));
      EXPECT_EQ(Text(), before);
      fs::remove(fresh);
    }
  }
}

// The path has 3 + 2100 + 4 = 2107 characters. The load keeps the first 2047, that is the drive
// and 2044 letters, and the .exe at the end is lost without an error.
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
  // The wide text is written as its raw bytes: 12 units, the mark among them, make 24 bytes that
  // begin with FF FE.
  testing::WriteFileUtf8(ini_path_, std::string(reinterpret_cast<const char*>(header.data()), header.size() * 2));
  file_.text = "C:\\Студия\\スタジオ.exe";
  Save();
  file_.text.clear();
  Load();
  EXPECT_EQ(file_.text, "C:\\Студия\\スタジオ.exe");
}

// The settings take the folder and the name of the running program with .ini for its extension, so
// here the test program's own name is expected.
TEST(SettingsPath, IsBesideTheRunningExecutable) {
  const fs::path settings(win32::Widen(SettingsPathFor(Narrow(win32::ModulePath()))));
  EXPECT_EQ(settings, testing::BinDir() / L"win32_tests.ini");
}

TEST(LocaleTimeFormat, RealLocales) {
  // The locale belongs to the thread and outlives the test, so it is kept here and put back at the
  // end for the tests that follow.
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
    // Compared with one form alone: 18 has two digits, and the American 6:30:00 PM has no leading
    // zero, so the doubt about the zero concerns the morning.
    EXPECT_EQ(TimeToText(EncodeTimeOfDay(18, 30, 0, 0), f), c.evening);
    EXPECT_DOUBLE_EQ(TextToTime(c.evening, f), EncodeTimeOfDay(18, 30, 0, 0));
  }
  ::SetThreadLocale(original);
}

// German is set first so that the thread's locale differs from the user's default on most
// machines, and the reload has something to change. The expected text is made from the user's own
// locale, so the test holds whatever that is.
TEST(LocaleTimeFormat, ReloadReadsTheUserDefaultLocale) {
  ::SetThreadLocale(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT));
  win32::ReloadTimeFormatFromUserDefault();
  EXPECT_EQ(::GetThreadLocale(), ::GetUserDefaultLCID());
  const TimeFormat expected = win32::ReadTimeFormat(::GetUserDefaultLCID());
  EXPECT_EQ(TimeToText(0.75, win32::CurrentTimeFormat()), TimeToText(0.75, expected));
}

}  // namespace
}  // namespace orvanth
