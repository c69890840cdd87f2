// The rules of the file-name field: how its text gives a plain path, and which
// values it takes. The file system is asked through `exists`, so that the rules
// are tested without one.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orvanth {

using FileExistsFn = std::function<bool(const std::string& path)>;

// The first word of a text read as a command line reads it: leading spaces,
// control characters and pairs of double quotes at the start of a word are
// skipped; the word ends at a space or control character; quoted stretches keep
// their spaces and lose their quotes, joining the unquoted ones around them.
// "\"C:\\My App\\a.exe\" /x" -> "C:\\My App\\a.exe"; "C:\\a\"b c\"d e" -> "C:\\ab cd".
std::string FirstWord(std::string_view text);

// The field's file name: the whole text when it names an existing file, else its first word.
std::string FileNameFromText(std::string_view text, const FileExistsFn& exists);

// The text that the field shows for a file name set by the program: the value,
// in double quotes when it holds a space and does not begin with a quote. Throws
// EComboEditError ("Invalid file name - <value>") when the program part (the
// value when it names an existing file, else its first word) is empty or holds
// one of < > " |. An empty value gives an empty text.
std::string TextForFileName(const std::string& value, const FileExistsFn& exists);

// The quoting alone, for a path chosen in the browse dialog.
std::string QuotedIfSpaced(const std::string& value);

}  // namespace orvanth
