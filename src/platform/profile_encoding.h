// The settings file's encoding as the system's profile functions see it, and the
// switch to UTF-16LE that a write needs first where they would mangle the file.
//
// The profile functions read and write a file in UTF-16LE when it begins with
// that byte-order mark, and otherwise byte by byte in the ANSI code page: they
// know no other mark. A file that Notepad saved in UTF-8 with a mark, or in
// UTF-16 big-endian, is therefore switched to UTF-16LE before anything is read
// from it or written into it (read as it is, the UTF-8 mark hides the section on
// the first line, and a big-endian file gives nothing at all), as is an ANSI
// file before a value that the code page cannot hold. Every other file is read
// and written as it is.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_steps.h"

namespace orvanth {

enum class TextEncoding { kAnsi, kUtf8, kUtf16Le, kUtf16Be };

struct TextMark {
  TextEncoding encoding;
  std::size_t size;  // the mark's bytes at the beginning of the file
};

// The encoding that the file's byte-order mark names; a file without one is
// taken to be ANSI (so is a UTF-8 file without a mark, as the system reads it).
TextMark DetectTextMark(std::string_view bytes);

// True for text without a mark that is valid UTF-8 (no overlong form, no
// surrogate, nothing past U+10FFFF, no sequence cut short) and holds at least
// one character beyond ASCII: what Notepad saves by default since Windows 10
// 1903. Text in an ANSI code page with letters beyond ASCII is almost never
// valid UTF-8 (in CP1251 two Cyrillic letters in a row already are not).
bool IsUtf8WithoutMark(std::string_view bytes);

// The encoding a file is in, as far as its bytes tell: its mark's, else UTF-8
// (with a mark of no bytes) where IsUtf8WithoutMark, else ANSI.
TextMark DetectTextEncoding(std::string_view bytes);

// The bytes of a UTF-16LE file with its mark holding `text` (the file's bytes
// after its mark) decoded from `encoding`; nullopt when they cannot be decoded.
using Utf16Encoder = std::function<std::optional<std::string>(TextEncoding encoding, std::string_view text)>;

// Reads the file at `path` once and, where the coming write needs it, switches
// the file to UTF-16LE (ReplaceWholeFile). `fits_ansi`: the ANSI code page holds
// every character the write brings. False when the write must not go on: the
// file could not be read, or the switch was refused; the file then stands as
// it was.
bool PrepareProfileWrite(FileSteps& steps, const std::string& path, bool fits_ansi, const Utf16Encoder& encode);

// What the preparation of a file for reading found.
struct ProfileReadPrep {
  // The file's whole text as UTF-16LE with its mark, when the file is in an
  // encoding that the profile functions misread and the switch was refused: the
  // values are then read from a copy of it, and the file stays as it is.
  std::optional<std::string> unswitched;
  // The system's reason for the refused switch (0 with a switched or readable file).
  FileError refusal = 0;
  // The file was in UTF-8 without a mark, which the profile functions read as
  // ANSI, and is switched now (or read from a copy, when the switch was refused).
  bool unmarked_utf8 = false;
};

// Reads the file at `path` once and, when it is in UTF-8 (with a mark, or
// without one: IsUtf8WithoutMark) or in UTF-16BE, switches it to UTF-16LE
// (ReplaceWholeFile), every line kept. A file that is missing, cannot be read,
// or is ANSI or UTF-16LE already is left alone.
ProfileReadPrep PrepareProfileRead(FileSteps& steps, const std::string& path, const Utf16Encoder& encode);

}  // namespace orvanth
