#pragma once

#include "platform/file_steps.h"
#include "platform/profile_ini_file.h"

namespace orvanth::win32 {

// The system's profile functions and ANSI code page for the settings file.
// A switch to UTF-16LE that the system refuses before a read goes to
// ReportFailure, once per reason in a run: the same refusal at every opening of
// the system menu says nothing new.
ProfileSystem& SystemProfile();

// The settings object on the system's profile functions. Creating it touches no
// file; each read and write is one call; ending it asks the system to flush any
// cached copy of the file.
//
// The file's encoding: the profile functions keep a file in the ANSI code page
// unless it begins with a UTF-16LE byte-order mark, and know no other mark. So
// that no text is lost, a file in UTF-8 with a mark or in UTF-16 big-endian
// turns into UTF-16LE before it is read, and an ANSI file before a value that
// the ANSI code page cannot hold, every line kept (platform/profile_encoding);
// while every value fits, an ANSI file stays as it is, byte for byte.
class TIniFile : public ProfileIniFile {
 public:
  explicit TIniFile(std::string file_name);
  // With the file steps of the switch to UTF-16LE given, for tests.
  TIniFile(std::string file_name, FileSteps& steps);
  // Reads through a 2048-character buffer, so a longer value is cut to 2047.
};

}  // namespace orvanth::win32
