// Windows paths as plain text: a path splits into its folder and its file name
// at the last '\' or ':' ('/' is no separator here), and a file name's
// extension starts at its last '.'.
#pragma once

#include <string>
#include <string_view>

namespace orvanth {

// Everything up to and including the last '\' or ':'; empty when there is neither.
// "C:\Program Files\Orvanth\OrvanthStudio.exe" -> "C:\Program Files\Orvanth\".
std::string FolderPart(std::string_view path);

// What follows the folder part: "C:\Tools\RestartOrvanth.exe" -> "RestartOrvanth.exe".
std::string FileNamePart(std::string_view path);

// The path without the file name's extension; a path whose file name has no '.'
// stays whole. "C:\v1.2\RestartOrvanth.exe" -> "C:\v1.2\RestartOrvanth",
// "C:\v1.2\RestartOrvanth" -> "C:\v1.2\RestartOrvanth".
std::string WithoutExtension(std::string_view path);

}  // namespace orvanth
