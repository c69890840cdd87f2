#include "platform/win32/file_system.h"

#include <gtest/gtest.h>

#include "platform/win32/text.h"
#include "test_support.h"

namespace orvanth {
namespace {

TEST(FileSystem, FilesAndFoldersApart) {
  testing::ScratchDir scratch;
  testing::WriteFileUtf8(scratch.path() / L"a file", "x");
  const struct {
    std::wstring path;
    bool file, folder;
  } cases[] = {
      {(scratch.path() / L"a file").wstring(), true, false},
      {scratch.path().wstring(), false, true},
      {(scratch.path() / L"none").wstring(), false, false},
      {L"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(win32::Narrow(c.path));
    EXPECT_EQ(win32::IsExistingFile(c.path), c.file);
    EXPECT_EQ(win32::IsExistingFolder(c.path), c.folder);
  }
}

}  // namespace
}  // namespace orvanth
