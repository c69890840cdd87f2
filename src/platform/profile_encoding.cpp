#include "platform/profile_encoding.h"

#include "platform/file_replace.h"

namespace orvanth {

TextMark DetectTextMark(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return {TextEncoding::kUtf8, 3};
  if (bytes.starts_with("\xFF\xFE")) return {TextEncoding::kUtf16Le, 2};
  if (bytes.starts_with("\xFE\xFF")) return {TextEncoding::kUtf16Be, 2};
  return {TextEncoding::kAnsi, 0};
}

bool PrepareProfileWrite(FileSteps& steps, const std::string& path, bool fits_ansi, const Utf16Encoder& encode) {
  // One read decides both whether the file is switched and how its bytes are
  // decoded. A file that cannot be read whole is not written at all: its
  // encoding is unknown, and a switch would put a part of it in its place.
  const FileContent file = steps.Read(path);
  if (file.state == FileContent::State::kFailed) return false;
  const TextMark mark = DetectTextMark(file.bytes);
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
  const TextMark mark = DetectTextMark(file.bytes);
  if (mark.encoding != TextEncoding::kUtf8 && mark.encoding != TextEncoding::kUtf16Be) return prep;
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
