#include "restart/target_path.h"

#include <gtest/gtest.h>

namespace orvanth {
namespace {

TEST(FolderPart, KeepsTheLastSeparator) {
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {
      {"C:\\Program Files\\Orvanth\\OrvanthStudio.exe", "C:\\Program Files\\Orvanth\\"},
      {"C:OrvanthStudio.exe", "C:"},
      {"C:\\", "C:\\"},
      {"\\\\server\\share\\a.exe", "\\\\server\\share\\"},
      {"OrvanthStudio.exe", ""},
      {"", ""},
      {"C:/Program Files/Orvanth/OrvanthStudio.exe", "C:"},
      {"dir/sub/a.exe", ""},
      {"C:\\Папка\\студия.exe", "C:\\Папка\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FolderPart(c.path), c.folder);
  }
}

}  // namespace
}  // namespace orvanth
