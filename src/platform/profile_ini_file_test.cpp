#include "platform/profile_ini_file.h"

#include <gtest/gtest.h>

#include "platform/exceptions.h"
#include "platform/file_replace.h"
#include "platform/profile_system_fake.h"

namespace orvanth {
namespace {

using namespace testing;  // the fakes and their error codes

constexpr char kIni[] = "C:\\Tools\\RestartOrvanth.ini";
// A file as a user leaves it: a comment, the program's section first, another
// program's section after it, values outside Latin-1.
constexpr char kText[] =
    "[Setting]\r\n; the studio\r\nStudio=C:\\Студия\\Orvanth.exe\r\nTime=6:30:00\r\n[Other]\r\nKey=ελληνικά\r\n";

struct Disk {
  FakeFileSteps steps;
  FakeProfileSystem system{steps};
};

// Read as Windows reads, a file with a UTF-8 mark loses its first section and a
// UTF-16BE file loses everything; the first read of the settings object switches
// such a file to UTF-16LE, every line kept, and reads the stored values.
TEST(ProfileIniFile, TheFirstReadSwitchesAMarkedFileSoThatWindowsReadsItWhole) {
  const struct {
    const char* name;
    std::string bytes;
    bool misread;      // read as it is, Windows gives the default
    bool switched;     // the file turns into UTF-16LE at the first read
  } cases[] = {
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + std::string(kText), true, true},
      // Notepad's default: read as ANSI, its Cyrillic path comes out mangled.
      {"UTF-8 without a mark", std::string(kText), false, true},
      {"UTF-16BE", Utf16BeFile(kText), true, true},
      {"UTF-16LE", Utf16LeFile(kText), false, false},
      {"ANSI", "[Setting]\r\nStudio=C:\\Studio\\Orvanth.exe\r\nTime=6:30:00\r\n", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Disk disk;
    disk.steps.files[kIni] = c.bytes;
    EXPECT_EQ(disk.system.Read(kIni, "Setting", "Time", "none") == "none", c.misread) << "the fake reads as Windows";
    {
      ProfileIniFile ini(kIni, disk.system, disk.steps);
      EXPECT_EQ(ini.ReadString("Setting", "Time", "none"), "6:30:00");
      if (c.switched) {
        EXPECT_EQ(disk.steps.files[kIni], Utf16LeFile(kText)) << "every line kept";
        EXPECT_EQ(ini.ReadString("Setting", "Studio", ""), "C:\\Студия\\Orvanth.exe");
        EXPECT_EQ(ini.ReadString("Other", "Key", ""), "ελληνικά");
      } else {
        EXPECT_EQ(disk.steps.files[kIni], c.bytes) << "left byte for byte";
      }
    }
    EXPECT_TRUE(disk.system.refused_switches.empty());
    EXPECT_EQ(disk.system.read_as_utf8,
              std::string(c.name) == "UTF-8 without a mark" ? std::vector<std::string>{kIni} : std::vector<std::string>{})
        << "told when the file was in UTF-8 without a mark";
    EXPECT_EQ(disk.steps.files.size(), 1u) << "nothing left beside the file";
  }
}

// A switch the system refuses at any step: the values are read all the same,
// from a UTF-16LE copy by the same functions; the file stays byte for byte, the
// refusal is told with the step's reason, and the copy goes with the object. A
// save then tries the switch again and, refused, writes nothing over the values.
TEST(ProfileIniFile, ARefusedSwitchReadsTheValuesFromACopyAndLeavesTheFile) {
  const std::string file = std::string(kIni);
  const struct {
    std::string step;
    FileError error;
  } cases[] = {
      {"create " + NewTextName(file), kErrorAccessDenied},
      {"write " + NewTextName(file), kErrorDiskFull},
      {"flush " + NewTextName(file), kErrorDiskFull},
      {"replace " + file, kErrorAccessDenied},
      {"replace " + file, kErrorSharingViolation},
      {"replace " + file, kErrorUnableToRemoveReplaced},
      {"replace " + file, kErrorUnableToMoveReplacement2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step + " " + std::to_string(c.error));
    Disk disk;
    const std::string before = "\xEF\xBB\xBF" + std::string(kText);
    disk.steps.files[kIni] = before;
    disk.steps.refuse[c.step] = c.error;
    {
      ProfileIniFile ini(kIni, disk.system, disk.steps);
      EXPECT_EQ(ini.ReadString("Setting", "Studio", ""), "C:\\Студия\\Orvanth.exe");
      EXPECT_EQ(ini.ReadString("Setting", "Time", ""), "6:30:00");
      EXPECT_EQ(disk.system.reads, (std::vector<std::string>{"C:\\Temp\\ROS1.tmp", "C:\\Temp\\ROS1.tmp"}));
      EXPECT_EQ(disk.steps.files[kIni], before);
      ASSERT_EQ(disk.system.refused_switches.size(), 1u) << "told once per object";
      EXPECT_EQ(disk.system.refused_switches[0], std::make_pair(file, c.error));
      EXPECT_THROW(ini.WriteString("Setting", "Time", "0:00:00"), EIniFileException);
      EXPECT_EQ(disk.steps.files[kIni], before);
    }
    EXPECT_FALSE(disk.steps.files.contains("C:\\Temp\\ROS1.tmp")) << "the copy goes with the object";
    EXPECT_EQ(disk.steps.files.size(), 1u);
  }
}

// Without a temporary copy either, the file is read as it is (Windows then gives
// the defaults) and still nothing is written over it.
TEST(ProfileIniFile, WithoutACopyTheFileIsReadAsItIsAndNotOverwritten) {
  Disk disk;
  const std::string before = Utf16BeFile(kText);
  disk.steps.files[kIni] = before;
  disk.steps.refuse["create " + NewTextName(kIni)] = kErrorAccessDenied;
  disk.system.refuse_temporary = kErrorAccessDenied;
  ProfileIniFile ini(kIni, disk.system, disk.steps);
  EXPECT_EQ(ini.ReadString("Setting", "Time", "none"), "none");
  EXPECT_EQ(disk.system.refused_switches.size(), 1u);
  EXPECT_THROW(ini.WriteString("Setting", "Time", "0:00:00"), EIniFileException);
  EXPECT_EQ(disk.steps.files[kIni], before);
}

// Once the switch is allowed again, a write switches the file and later reads
// go to it rather than to the copy.
TEST(ProfileIniFile, AWriteAfterARefusedSwitchReadsTheFileFromThenOn) {
  Disk disk;
  disk.steps.files[kIni] = "\xEF\xBB\xBF" + std::string(kText);
  disk.steps.refuse["replace " + std::string(kIni)] = kErrorSharingViolation;
  ProfileIniFile ini(kIni, disk.system, disk.steps);
  EXPECT_EQ(ini.ReadString("Setting", "Time", ""), "6:30:00");
  disk.steps.refuse.clear();
  ini.WriteString("Setting", "Time", "7:00:00");
  EXPECT_EQ(ini.ReadString("Setting", "Time", ""), "7:00:00");
  EXPECT_EQ(disk.system.reads.back(), kIni);
  EXPECT_EQ(ini.ReadString("Other", "Key", ""), "ελληνικά");
  EXPECT_FALSE(disk.steps.files.contains("C:\\Temp\\ROS1.tmp"));
}

}  // namespace
}  // namespace orvanth
