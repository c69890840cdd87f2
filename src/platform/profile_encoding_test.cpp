/*
 * Checks how a settings file's encoding is told from its bytes, and what a coming write does to
 * the file. The write tests run PrepareProfileWrite on a disk in memory, mostly with an encoder
 * whose output names the encoding and the text it was given, so the file's final content shows
 * both whether it was switched and what was passed on for decoding. Refusals are set before the
 * call, and the files left on the disk are compared after it.
 */
#include "platform/profile_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/file_replace.h"
#include "platform/file_steps_fake.h"

namespace orvanth {
namespace {

using namespace testing;  // the fake and its error codes

TEST(DetectTextMark, NamesTheMarkAndItsSize) {
  const struct {
    std::string bytes;
    TextEncoding encoding;
    std::size_t size;
  } cases[] = {
      {"", TextEncoding::kAnsi, 0},
      {"[Setting]\r\n", TextEncoding::kAnsi, 0},
      {"\xEF\xBB\xBF[Setting]", TextEncoding::kUtf8, 3},
      {"\xEF\xBB\xBF", TextEncoding::kUtf8, 3},
      {"\xEF\xBB", TextEncoding::kAnsi, 0},  // cut short: no mark
      {"\xFF\xFE[\0", TextEncoding::kUtf16Le, 2},
      {"\xFF\xFE", TextEncoding::kUtf16Le, 2},
      {"\xFE\xFF\0[", TextEncoding::kUtf16Be, 2},
      {"\xFF", TextEncoding::kAnsi, 0},
      {"x\xEF\xBB\xBF", TextEncoding::kAnsi, 0},  // a mark counts only at the beginning
      {"Studio=\xD0\x96", TextEncoding::kAnsi, 0},  // UTF-8 without a mark reads as the system reads it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    const TextMark mark = DetectTextMark(c.bytes);
    EXPECT_EQ(mark.encoding, c.encoding);
    // The size matters as much as the encoding: PrepareProfileWrite cuts that many bytes off
    // before it decodes the rest, and 0 leaves the text whole.
    EXPECT_EQ(mark.size, c.size);
  }
}

// UTF-8 without a mark, as Notepad saves it, told from ANSI text by its bytes:
// valid UTF-8 with a character beyond ASCII. Text in CP1251 fails at its first
// two Cyrillic letters in a row.
TEST(DetectTextEncoding, UnmarkedUtf8IsValidUtf8BeyondAscii) {
  // The last rows are well formed in their lead and continuation bytes and fail on the decoded
  // number: E0 80 AF gives 0x2F, below the 0x800 that three bytes must reach, ED A0 80 gives
  // 0xD800, and F4 90 80 80 gives 0x110000. C0 is refused as a lead already, and D1 F2 because F2
  // is no continuation byte.
  const struct {
    const char* name;
    std::string bytes;
    bool utf8;
  } cases[] = {
      {"empty", "", false},
      {"ASCII alone", "[Setting]\r\nStudio=C:\\S.exe\r\n", false},
      {"Cyrillic", "Studio=C:\\\xD0\xA1\xD1\x82\xD1\x83\xD0\xB4\xD0\xB8\xD1\x8F\r\n", true},
      {"Greek, an emoji", "Key=\xCE\xB5\xCE\xBB \xF0\x9F\x98\x80", true},
      {"CP1251 Cyrillic", "Studio=C:\\\xD1\xF2\xF3\xE4\xE8\xFF", false},
      {"CP1251 that happens to pair: a capital and a No. sign", "\xD0\xB9", true},
      {"a continuation byte first", "\x80" "abc", false},
      {"cut short at the end", "Key=\xD0", false},
      {"overlong", "\xC0\xAF", false},
      {"overlong, three bytes", "\xE0\x80\xAF", false},
      {"a surrogate", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"a lone mark", "\xEF\xBB\xBF", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsUtf8WithoutMark(c.bytes), c.utf8);
    const TextMark mark = DetectTextEncoding(c.bytes);
    if (c.utf8) {
      EXPECT_EQ(mark.encoding, TextEncoding::kUtf8);
      EXPECT_EQ(mark.size, 0u);
    } else {
      // For the other rows the mark alone decides. The lone mark is kUtf8 here although
      // IsUtf8WithoutMark is false for it, because that function refuses any text that begins with
      // a mark.
      EXPECT_EQ(mark.encoding, DetectTextMark(c.bytes).encoding);
    }
  }
}

// An encoder that tells what it was given.
std::optional<std::string> TaggingEncoder(TextEncoding encoding, std::string_view text) {
  // The number follows the order of the enum: 0 is kAnsi, 1 kUtf8, 2 kUtf16Le and 3 kUtf16Be. The
  // text after the colon shows that the mark was taken off first.
  return "UTF-16 of " + std::to_string(static_cast<int>(encoding)) + ":" + std::string(text);
}

TEST(PrepareProfileWrite, SwitchesOnlyTheFilesTheProfileFunctionsWouldMangle) {
  // The UTF-16 texts are given with their length, since a string made from the literal alone would
  // end at its first zero byte.
  const std::string ansi = "; c\r\n[Setting]\r\nStudio=a\r\n", utf8 = "\xEF\xBB\xBF[Setting]\r\nx=\xD0\x96\r\n",
                    le = std::string("\xFF\xFE[\0S\0]\0", 8), be = std::string("\xFE\xFF\0[\0S\0]", 8);
  // Whether the value fits matters only to a file taken for ANSI. A missing or empty file has no
  // bytes and so counts as ANSI, which is why a value that does not fit switches it too; UTF-16LE
  // needs no switch in either case.
  const struct {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
    bool fits;
    std::optional<std::string> after;   // what stands at the path afterwards
  } cases[] = {
      {"ANSI, the value fits: untouched", ansi, true, ansi},
      {"ANSI, the value does not fit", ansi, false, "UTF-16 of 0:" + ansi},
      {"UTF-16LE, the value fits", le, true, le},
      {"UTF-16LE, the value does not fit", le, false, le},
      {"UTF-8 with a mark, whatever the value", utf8, true, "UTF-16 of 1:" + utf8.substr(3)},
      {"UTF-8 with a mark, the value does not fit", utf8, false, "UTF-16 of 1:" + utf8.substr(3)},
      {"UTF-16BE, whatever the value", be, true, "UTF-16 of 3:" + be.substr(2)},
      {"no file, the value fits: the system creates it", std::nullopt, true, std::nullopt},
      {"no file, the value does not fit: the mark alone", std::nullopt, false, "UTF-16 of 0:"},
      {"empty file, the value does not fit", "", false, "UTF-16 of 0:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSteps steps;
    if (c.before) steps.files["s.ini"] = *c.before;
    EXPECT_TRUE(PrepareProfileWrite(steps, "s.ini", c.fits, TaggingEncoder));
    const auto it = steps.files.find("s.ini");
    // The optional keeps a file that is not there apart from an empty one, which a plain string
    // could not.
    EXPECT_EQ(it == steps.files.end() ? std::nullopt : std::optional(it->second), c.after);
    EXPECT_EQ(std::count(steps.calls.begin(), steps.calls.end(), "read s.ini"), 1) << "the file is read once";
    EXPECT_EQ(steps.files.size(), c.after ? 1u : 0u) << "nothing is left beside it";
  }
}

// The mark in this file would call for a switch, so the same answer for both values of `fits`
// shows that a failed read is settled before the encoding or the fit is looked at.
TEST(PrepareProfileWrite, AFileThatCannotBeReadWholeIsNotWritten) {
  const std::string utf8 = "\xEF\xBB\xBF[Setting]\r\n";
  for (const FileError error : {kErrorAccessDenied, kErrorSharingViolation, kErrorLockViolation}) {
    for (const bool fits : {true, false}) {
      SCOPED_TRACE(std::to_string(error) + (fits ? " fits" : " does not fit"));
      FakeFileSteps steps;
      steps.files["s.ini"] = utf8;
      steps.refuse["read s.ini"] = error;
      EXPECT_FALSE(PrepareProfileWrite(steps, "s.ini", fits, TaggingEncoder));
      EXPECT_EQ(steps.files, (std::map<std::string, std::string>{{"s.ini", utf8}}));
      // The read is the only call in the log: nothing was created, replaced or deleted after it
      // was refused.
      EXPECT_EQ(steps.calls, std::vector<std::string>{"read s.ini"});
    }
  }
}

// Both cases run on one disk, compared once at the end, so neither may change the file or leave
// another beside it. In the first the encoder gives nothing, and the write stops before any
// replacement is tried.
TEST(PrepareProfileWrite, ARefusedSwitchOrUndecodableTextLeavesTheFile) {
  FakeFileSteps steps;
  steps.files["s.ini"] = "[Setting]\r\n";
  EXPECT_FALSE(PrepareProfileWrite(steps, "s.ini", false,
                                   [](TextEncoding, std::string_view) { return std::optional<std::string>(); }));
  // With this code the fake moves the old file away and leaves nothing under its own name. The
  // comparison below therefore holds only when the old text is back at s.ini and the new file is
  // gone.
  steps.refuse["replace s.ini"] = kErrorUnableToMoveReplacement2;
  EXPECT_FALSE(PrepareProfileWrite(steps, "s.ini", false, TaggingEncoder));
  EXPECT_EQ(steps.files, (std::map<std::string, std::string>{{"s.ini", "[Setting]\r\n"}}));
}

}  // namespace
}  // namespace orvanth
