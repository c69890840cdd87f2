// A whole file rewritten so that no failure leaves it cut short or gone.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_steps.h"

namespace orvanth {

// The names of the two files that stand beside `path` while it is rewritten:
// the new text before it takes the file's place, and the old file on its way out.
std::string NewTextName(const std::string& path);
std::string OldFileName(const std::string& path);

// Puts `bytes` at `path` in place of the file that is there (`existed`) or of
// none: first in full, flushed, to NewTextName(path), which then takes the
// file's place. True when the new text stands at `path`.
//
// Whatever step the system refuses, `path` afterwards holds the whole old file
// (false) or the whole new one (true); the files beside it are deleted only
// while a whole file stands at `path`. One case is left that no program can
// mend: the replace stopped halfway, with the old file already moved to
// OldFileName(path), and the system then refuses to move either file to
// `path`. Both stay on the disk under their names, whole, and the result is false.
// `refusal`, when given, takes the system's reason for the first step it refused
// (0 when none was).
bool ReplaceWholeFile(FileSteps& steps, const std::string& path, bool existed, std::string_view bytes,
                      FileError* refusal = nullptr);

// Where nothing stands at `path` but the old file that such a rewrite left
// under OldFileName(path), moves it back; true when it did. A new text left
// alone beside no file stays where it is: it may be one cut short.
bool RestoreOldFile(FileSteps& steps, const std::string& path);

}  // namespace orvanth
