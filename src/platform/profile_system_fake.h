// The profile functions as Windows documents them, over the disk in memory of
// FakeFileSteps, for the tests of the settings file. Test code only.
//
// Windows' GetPrivateProfileString reads a file as UTF-16LE when it begins with
// FF FE and as bytes of the ANSI code page otherwise: it knows no other mark. A
// UTF-8 mark is then three characters glued to the first line, so a section
// header there is no header; a UTF-16BE file is bytes with a NUL between each
// two, and holds nothing that reads. (Wine reads both marks, which is why the
// tests under Wine cannot show this.) The ANSI code page here is Latin-1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_steps_fake.h"
#include "platform/profile_ini_file.h"

namespace orvanth::testing {

// UTF-8 to UTF-16 code units and back; enough for the tests' texts.
inline std::u16string FakeUtf16(std::string_view utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    char32_t cp = c;
    std::size_t n = 1;
    if (c >= 0xF0) cp = c & 0x07, n = 4;
    else if (c >= 0xE0) cp = c & 0x0F, n = 3;
    else if (c >= 0xC0) cp = c & 0x1F, n = 2;
    for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k) cp = cp << 6 | (utf8[i + k] & 0x3F);
    i += n;
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

inline std::string FakeUtf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size()) cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6), out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | cp >> 12), out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | cp >> 18), out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F)), out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// The bytes of a UTF-16LE file, with its mark, holding `utf8`.
inline std::string Utf16LeFile(std::string_view utf8) {
  std::string bytes = "\xFF\xFE";
  for (const char16_t c : FakeUtf16(utf8)) bytes += static_cast<char>(c & 0xFF), bytes += static_cast<char>(c >> 8);
  return bytes;
}

// The bytes of a UTF-16BE file, with its mark, holding `utf8`.
inline std::string Utf16BeFile(std::string_view utf8) {
  std::string bytes = "\xFE\xFF";
  for (const char16_t c : FakeUtf16(utf8)) bytes += static_cast<char>(c >> 8), bytes += static_cast<char>(c & 0xFF);
  return bytes;
}

class FakeProfileSystem : public ProfileSystem {
 public:
  explicit FakeProfileSystem(FakeFileSteps& disk) : disk_(disk) {}

  std::vector<std::pair<std::string, FileError>> refused_switches;
  std::vector<std::string> read_as_utf8;  // each file told switched from UTF-8 without a mark
  std::vector<std::string> reads;  // the file each read went to
  FileError refuse_temporary = 0;
  int temporaries = 0;

  std::string Read(const std::string& file, const std::string& section, const std::string& key,
                   const std::string& default_value) override {
    reads.push_back(file);
    const auto it = disk_.files.find(file);
    if (it == disk_.files.end()) return default_value;
    bool in_section = false;
    for (const std::string& line : Lines(Text(it->second))) {
      const std::string trimmed = Trim(line);
      if (trimmed.starts_with("[")) {
        const auto end = trimmed.find(']');
        in_section = end != std::string::npos && Same(Trim(trimmed.substr(1, end - 1)), section);
      } else if (in_section) {
        const auto equals = trimmed.find('=');
        if (equals != std::string::npos && Same(Trim(trimmed.substr(0, equals)), key)) {
          return Trim(trimmed.substr(equals + 1));
        }
      }
    }
    return default_value;
  }

  // Appends the key to its section (or the section to the file) or replaces its
  // line, in the file's own encoding.
  bool Write(const std::string& file, const std::string& section, const std::string& key,
             const std::string& value) override {
    std::string& bytes = disk_.files[file];
    const bool utf16 = bytes.starts_with("\xFF\xFE");
    std::vector<std::string> lines = Lines(Text(bytes));
    const std::string entry = key + "=" + value;
    bool in_section = false, done = false;
    std::size_t section_end = lines.size();
    for (std::size_t i = 0; i < lines.size() && !done; ++i) {
      const std::string trimmed = Trim(lines[i]);
      if (trimmed.starts_with("[")) {
        if (in_section) {
          section_end = i;
          break;
        }
        in_section = Same(Trim(trimmed.substr(1, trimmed.find(']') - 1)), section);
        if (in_section) section_end = lines.size();
      } else if (in_section) {
        const auto equals = trimmed.find('=');
        if (equals != std::string::npos && Same(Trim(trimmed.substr(0, equals)), key)) {
          lines[i] = entry;
          done = true;
        }
      }
    }
    if (!done && in_section) {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(section_end), entry);
    } else if (!done) {
      lines.push_back("[" + section + "]");
      lines.push_back(entry);
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    bytes = utf16 ? Utf16LeFile(text) : Latin1(text);
    return true;
  }
  void Flush(const std::string&) override {}
  bool FitsAnsi(std::string_view text) override {
    for (const char16_t c : FakeUtf16(text))
      if (c > 0xFF) return false;
    return true;
  }
  std::optional<std::string> Utf16File(TextEncoding encoding, std::string_view text) override {
    switch (encoding) {
      case TextEncoding::kUtf8:
        return Utf16LeFile(text);
      case TextEncoding::kUtf16Be: {
        std::string bytes = "\xFF\xFE";
        for (std::size_t i = 0; i + 1 < text.size(); i += 2) bytes += text[i + 1], bytes += text[i];
        return bytes;
      }
      case TextEncoding::kUtf16Le:
        return "\xFF\xFE" + std::string(text);
      case TextEncoding::kAnsi:
        return Utf16LeFile(FromLatin1(text));
    }
    return std::nullopt;
  }
  std::string TemporaryFile(FileError& error) override {
    if ((error = refuse_temporary) != 0) return {};
    const std::string name = "C:\\Temp\\ROS" + std::to_string(++temporaries) + ".tmp";
    disk_.files[name];
    return name;
  }
  void SwitchRefused(const std::string& path, FileError error) override { refused_switches.emplace_back(path, error); }
  void ReadAsUtf8(const std::string& path) override { read_as_utf8.push_back(path); }

 private:
  // The file's text as Windows reads it, in UTF-8.
  static std::string Text(const std::string& bytes) {
    if (!bytes.starts_with("\xFF\xFE")) return FromLatin1(bytes);
    std::u16string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return FakeUtf8(text);
  }
  static std::string FromLatin1(std::string_view bytes) {
    std::u16string text;
    for (const char c : bytes) text.push_back(static_cast<unsigned char>(c));
    return FakeUtf8(text);
  }
  static std::string Latin1(std::string_view utf8) {
    std::string bytes;
    for (const char16_t c : FakeUtf16(utf8)) bytes += c > 0xFF ? '?' : static_cast<char>(c);
    return bytes;
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (line.ends_with('\r')) line.pop_back();
      lines.push_back(line);
      start = end + 1;
    }
    return lines;
  }
  static std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
  }
  static bool Same(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
      if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
  }

  FakeFileSteps& disk_;
};

}  // namespace orvanth::testing
