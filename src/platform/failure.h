// Failures that must not stop the program: the shell refusing a launch, a
// target process that could not be opened or ended, a save at session end that
// failed. The program goes on in each case, and hands the failure's text here
// so that it can be recorded.
#pragma once

#include <functional>
#include <string>

namespace orvanth {

using FailureSink = std::function<void(const std::string& text)>;

// Where failures go from now on; an empty sink drops them.
void SetFailureSink(FailureSink sink);

// Hands `text` (UTF-8, one sentence, e.g. "Unable to launch C:\a.exe: Access is
// denied.") to the sink. Never throws: a sink that fails is ignored.
void ReportFailure(const std::string& text);

}  // namespace orvanth
