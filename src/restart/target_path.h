#pragma once

#include <string>
#include <string_view>

namespace orvanth {

// The name of the target's main window class: the one mark by which the target is found.
inline constexpr char kTargetWindowClass[] = "TOrvanthStudio_Main";

// Used when the settings file names no target.
inline constexpr char kDefaultTargetPath[] = "C:\\Program Files\\Orvanth\\OrvanthStudio.exe";

// The folder part of a path: everything up to and including the last '\' or ':',
// so "C:\Program Files\Orvanth\OrvanthStudio.exe" gives "C:\Program Files\Orvanth\".
// A path with neither gives an empty text; '/' is no separator.
std::string FolderPart(std::string_view path);

}  // namespace orvanth
