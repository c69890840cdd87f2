#include "platform/win32/text.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace orvanth {
namespace {

// The system's message without the line break it ends with; for a code the
// system has no message for, "Error" and the code in decimal, up to the largest.
TEST(ErrorText, TheSystemsMessageElseTheNumber) {
  const std::string known = win32::ErrorText(ERROR_ACCESS_DENIED);
  EXPECT_FALSE(known.empty());
  EXPECT_EQ(known.find_first_of("\r\n"), std::string::npos) << known;
  EXPECT_NE(known, "Error 5");

  // Codes with the customer bit (1 << 29): the system defines none of them.
  const struct {
    DWORD code;
    const char* text;
  } cases[] = {
      {0x20000000, "Error 536870912"},
      {0x2000ABCD, "Error 536914893"},
      {0xFFFFFFFF, "Error 4294967295"},
  };
  for (const auto& c : cases) EXPECT_EQ(win32::ErrorText(c.code), c.text);
}

// A module's own messages first (the program's exe carries the event log's,
// each "%1", its insertion left as it is), then the system's.
TEST(ErrorText, AModulesOwnMessagesFirstThenTheSystems) {
  const HMODULE exe =
      ::LoadLibraryExW((testing::BinDir() / L"RestartOrvanth.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(exe, nullptr);
  EXPECT_EQ(win32::ErrorText(2002, exe), "%1");
  EXPECT_NE(win32::ErrorText(2002, nullptr), "%1");
  EXPECT_EQ(win32::ErrorText(ERROR_ACCESS_DENIED, exe), win32::ErrorText(ERROR_ACCESS_DENIED));
  EXPECT_EQ(win32::ErrorText(0x2000ABCD, exe), "Error 536914893");
  ::FreeLibrary(exe);
}

}  // namespace
}  // namespace orvanth
