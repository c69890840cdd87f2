// What the file system holds at a path, asked of the system each time.
#pragma once

#include <string>

namespace orvanth::win32 {

// True when `path` names an existing file-system entry that is not a folder.
bool IsExistingFile(const std::wstring& path);
// True when `path` names an existing folder.
bool IsExistingFolder(const std::wstring& path);

}  // namespace orvanth::win32
