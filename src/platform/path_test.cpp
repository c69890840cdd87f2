/*
 * Runs one table of paths through the three splitting functions. In each row the folder and the
 * name joined together give the path again, since both are cut at the same place.
 */
#include "platform/path.h"

#include <gtest/gtest.h>

namespace orvanth {
namespace {

TEST(Path, SplitsAtTheLastBackslashOrColon) {
  // The extension is cut only when the last dot is not before the name's start. In
  // C:\v1.2\RestartOrvanth the dot is at index 5 and the name starts at 8, so the path stays
  // whole; in C:\.hidden both are at 3, so only the folder is left.
  const struct {
    const char* path;
    const char* folder;
    const char* name;
    const char* without_extension;
  } cases[] = {
      {"C:\\Program Files\\Orvanth\\OrvanthStudio.exe", "C:\\Program Files\\Orvanth\\", "OrvanthStudio.exe",
       "C:\\Program Files\\Orvanth\\OrvanthStudio"},
      {"C:OrvanthStudio.exe", "C:", "OrvanthStudio.exe", "C:OrvanthStudio"},
      {"C:\\", "C:\\", "", "C:\\"},
      {"\\\\server\\share\\a.exe", "\\\\server\\share\\", "a.exe", "\\\\server\\share\\a"},
      {"OrvanthStudio.exe", "", "OrvanthStudio.exe", "OrvanthStudio"},
      {"", "", "", ""},
      // '/' is no separator: the folder part stops at the drive's colon.
      {"C:/Program Files/Orvanth/OrvanthStudio.exe", "C:", "/Program Files/Orvanth/OrvanthStudio.exe",
       "C:/Program Files/Orvanth/OrvanthStudio"},
      {"dir/sub/a.exe", "", "dir/sub/a.exe", "dir/sub/a"},
      {"C:\\Папка\\студия.exe", "C:\\Папка\\", "студия.exe", "C:\\Папка\\студия"},
      // A dot in a folder name is no extension; only the last dot of the name counts.
      {"C:\\v1.2\\RestartOrvanth", "C:\\v1.2\\", "RestartOrvanth", "C:\\v1.2\\RestartOrvanth"},
      {"C:\\v1.2\\Restart.Orvanth.exe", "C:\\v1.2\\", "Restart.Orvanth.exe", "C:\\v1.2\\Restart.Orvanth"},
      {"C:\\Tools\\RestartOrvanth.", "C:\\Tools\\", "RestartOrvanth.", "C:\\Tools\\RestartOrvanth"},
      {"C:\\.hidden", "C:\\", ".hidden", "C:\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FolderPart(c.path), c.folder);
    EXPECT_EQ(FileNamePart(c.path), c.name);
    EXPECT_EQ(WithoutExtension(c.path), c.without_extension);
  }
}

}  // namespace
}  // namespace orvanth
