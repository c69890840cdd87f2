#include "platform/profile_encoding.h"

#include "platform/file_replace.h"

namespace orvanth {

TextMark DetectTextMark(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return {TextEncoding::kUtf8, 3};
  if (bytes.starts_with("\xFF\xFE")) return {TextEncoding::kUtf16Le, 2};
  if (bytes.starts_with("\xFE\xFF")) return {TextEncoding::kUtf16Be, 2};
  return {TextEncoding::kAnsi, 0};
}

bool IsUtf8WithoutMark(std::string_view bytes) {
  if (DetectTextMark(bytes).size != 0) return false;
  bool beyond_ascii = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    beyond_ascii = true;
    std::size_t length = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;  // a continuation byte first, an overlong lead, or past U+10FFFF
    }
    if (bytes.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return beyond_ascii;
}

TextMark DetectTextEncoding(std::string_view bytes) {
  const TextMark mark = DetectTextMark(bytes);
  if (mark.encoding == TextEncoding::kAnsi && IsUtf8WithoutMark(bytes)) return {TextEncoding::kUtf8, 0};
  return mark;
}

bool PrepareProfileWrite(FileSteps& steps, const std::string& path, bool fits_ansi, const Utf16Encoder& encode) {
  // One read decides both whether the file is switched and how its bytes are
  // decoded. A file that cannot be read whole is not written at all: its
  // encoding is unknown, and a switch would put a part of it in its place.
  const FileContent file = steps.Read(path);
  if (file.state == FileContent::State::kFailed) return false;
  const TextMark mark = DetectTextEncoding(file.bytes);
  const bool needs_switch = mark.encoding == TextEncoding::kUtf8 || mark.encoding == TextEncoding::kUtf16Be ||
                            (mark.encoding == TextEncoding::kAnsi && !fits_ansi);
  if (!needs_switch) return true;
  // A file that is not there starts as the mark alone.
  const std::optional<std::string> utf16 = encode(mark.encoding, std::string_view(file.bytes).substr(mark.size));
  if (!utf16) return false;
  return ReplaceWholeFile(steps, path, file.state == FileContent::State::kRead, *utf16);
}

ProfileReadPrep PrepareProfileRead(FileSteps& steps, const std::string& path, const Utf16Encoder& encode) {
  ProfileReadPrep prep;
  const FileContent file = steps.Read(path);
  // A file that cannot be read whole goes to the profile functions as it is:
  // they may still read it, and nothing here writes to it.
  if (file.state != FileContent::State::kRead) return prep;
  const TextMark mark = DetectTextEncoding(file.bytes);
  if (mark.encoding != TextEncoding::kUtf8 && mark.encoding != TextEncoding::kUtf16Be) return prep;
  prep.unmarked_utf8 = mark.encoding == TextEncoding::kUtf8 && mark.size == 0;
  std::optional<std::string> utf16 = encode(mark.encoding, std::string_view(file.bytes).substr(mark.size));
  if (!utf16) return prep;
  // Each refusal comes with the system's reason for its step.
  if (!ReplaceWholeFile(steps, path, true, *utf16, &prep.refusal)) {
    prep.unswitched = std::move(utf16);
  } else {
    prep.refusal = 0;  // the new text took the place after all
  }
  return prep;
}

}  // namespace orvanth
