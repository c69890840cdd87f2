/*
 * Turns the text of a file-name field into a plain path, and a file name into the field's text.
 * Both directions ask `exists` about the whole text first and fall back on FirstWord, so an
 * unquoted path with spaces counts as one name only while the file is there.
 */
#include "platform/filename_rules.h"

#include "platform/exceptions.h"

namespace orvanth {
namespace {
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

std::string FirstWord(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  for (;;) {
    while (i < n && IsBlank(text[i])) ++i;
    if (i + 1 < n && text[i] == '"' && text[i + 1] == '"') {
      i += 2;
      continue;
    }
    break;
  }
  std::string word;
  while (i < n && !IsBlank(text[i])) {
    if (text[i] == '"') {
      ++i;
      while (i < n && text[i] != '"') word += text[i++];
      // An unclosed quote runs to the end of the text, so there may be no closing one to step
      // over.
      if (i < n) ++i;
    } else {
      word += text[i++];
    }
  }
  return word;
}

std::string FileNameFromText(std::string_view text, const FileExistsFn& exists) {
  const std::string whole(text);
  if (!whole.empty() && exists(whole)) return whole;
  return FirstWord(text);
}

std::string QuotedIfSpaced(const std::string& value) {
  if (value.find(' ') != std::string::npos && (value.empty() || value.front() != '"')) return '"' + value + '"';
  return value;
}

std::string TextForFileName(const std::string& value, const FileExistsFn& exists) {
  if (value.empty()) return value;
  const std::string program = exists(value) ? value : FirstWord(value);
  // Only the program part is checked: after a first word that passes, the parameters may hold
  // these characters.
  if (program.empty() || program.find_first_of("<>\"|") != std::string::npos) {
    throw EComboEditError("Invalid file name - " + value);
  }
  return QuotedIfSpaced(value);
}

}  // namespace orvanth
