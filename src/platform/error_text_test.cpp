/*
 * Checks which endings get a full stop from MessageWithFullStop and which leave the message as it
 * was.
 */
#include "platform/error_text.h"

#include <gtest/gtest.h>

namespace orvanth {
namespace {

// The last byte decides: '5' and the backslash sort after '.', while '!', ')' and '-' sort before
// it. The Cyrillic ending counts as a byte above 0x7F.
TEST(MessageWithFullStop, AddsAStopAfterCharactersThatSortAfterIt) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"Unable to write to C:\\Tools\\RestartOrvanth.ini", "Unable to write to C:\\Tools\\RestartOrvanth.ini."},
      {"Invalid file name - C:\\a|b", "Invalid file name - C:\\a|b."},
      {"Error 5", "Error 5."},
      {"Path C:\\", "Path C:\\."},
      {"Done.", "Done."},
      {"Wait (see above)", "Wait (see above)"},
      {"Stop!", "Stop!"},
      {"Ends with a dash -", "Ends with a dash -"},
      {"Ошибка записи", "Ошибка записи."},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(MessageWithFullStop(c.message), c.shown);
  }
}

}  // namespace
}  // namespace orvanth
