/*
 * Checks the field's rules against a fixed set of existing files, so no disk is touched. One table
 * reads texts into paths, a second turns values into texts and reads both back, and a list of
 * values must each be refused with a message that carries the value whole.
 */
#include "platform/filename_rules.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/exceptions.h"

namespace orvanth {
namespace {

// Both names hold spaces, so they are read whole without quotes only because they are in this set.
const std::set<std::string> kFiles = {"C:\\Program Files\\Orvanth\\OrvanthStudio.exe", "C:\\a b\\c d.exe"};
const FileExistsFn kExists = [](const std::string& p) { return kFiles.count(p) > 0; };

TEST(FileNameFromText, ReadsAPlainPath) {
  const struct {
    const char* text;
    const char* file_name;
  } cases[] = {
      {"C:\\a b\\c d.exe", "C:\\a b\\c d.exe"},                   // an existing file is used whole
      {"C:\\a b\\missing.exe", "C:\\a"},                          // else cut at the first space
      {"\"C:\\a b\\c d.exe\" /x", "C:\\a b\\c d.exe"},            // a quoted path and parameters
      {"\"C:\\Program Files\\Orvanth\\OrvanthStudio.exe\"", "C:\\Program Files\\Orvanth\\OrvanthStudio.exe"},
      {"C:\\a\"b c\"d e", "C:\\ab cd"},                           // quotes joined inside a word
      {"  \t\"\"\"\" C:\\x.exe y", "C:\\x.exe"},                   // blanks and empty pairs skipped
      {"\"C:\\open ended", "C:\\open ended"},
      {"", ""},
      {"   ", ""},
      {"\"\"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FileNameFromText(c.text, kExists), c.file_name);
  }
}

TEST(TextForFileName, QuotesPathsWithSpaces) {
  const struct {
    const char* value;
    const char* text;
  } cases[] = {
      {"C:\\Program Files\\Orvanth\\OrvanthStudio.exe", "\"C:\\Program Files\\Orvanth\\OrvanthStudio.exe\""},
      {"C:\\Tools\\s.exe", "C:\\Tools\\s.exe"},
      {"\"C:\\a b\\s.exe\" /x", "\"C:\\a b\\s.exe\" /x"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(TextForFileName(c.value, kExists), c.text);
    // The shown text must lead back to the same path. A quoted text is itself no name in the set,
    // so it is read by its first word, which drops the quotes.
    EXPECT_EQ(FileNameFromText(c.text, kExists), FileNameFromText(c.value, kExists));
  }
}

TEST(TextForFileName, RefusesProgramPartsWithReservedCharacters) {
  // Blanks alone and an empty pair of quotes are refused because the first word is empty, the
  // others because it holds one of the characters.
  for (const char* value : {"C:\\a<b.exe", "C:\\a>b.exe", "C:\\a|b.exe", "\"C:\\a b<c.exe\" /x", "   ", "\"\"",
                            "C:\\missing|.exe /x"}) {
    SCOPED_TRACE(value);
    try {
      TextForFileName(value, kExists);
      // Without this a call that does not throw would pass unnoticed; FAIL also leaves the test at
      // once.
      FAIL() << "accepted";
    } catch (const EComboEditError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Invalid file name - ") + value);
    }
  }
}

}  // namespace
}  // namespace orvanth
