#pragma once

#include <string>
#include <string_view>

namespace orvanth {

// The settings file beside the executable: the extension of the file name
// replaced by ".ini". The extension starts at the last "." after the last "\" or
// ":"; without one ".ini" is appended. "C:\Tools\RestartOrvanth.exe" gives
// "C:\Tools\RestartOrvanth.ini"; "C:\v1.2\RestartOrvanth" gives "C:\v1.2\RestartOrvanth.ini".
std::string SettingsPathFor(std::string_view executable_path);

// The activity log beside the settings file, named like it: "...\RestartOrvanth.log".
std::string LogPathFor(std::string_view executable_path);

}  // namespace orvanth
