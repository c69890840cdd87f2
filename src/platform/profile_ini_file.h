// The settings object on the system's profile functions, with every rule that
// needs no window system: which file the reads go to, when the file turns into
// UTF-16LE first, and what a refused write throws. The system's part (the
// profile functions and the ANSI code page) comes through ProfileSystem, so that
// a test can answer as Windows does where Wine reads more kindly.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_steps.h"
#include "platform/ini_file.h"
#include "platform/profile_encoding.h"

namespace orvanth {

// What the settings file needs of the system, by UTF-8 names and texts.
class ProfileSystem {
 public:
  virtual ~ProfileSystem() = default;
  // GetPrivateProfileString: the value, or `default_value` when the file, the
  // section or the key is missing.
  virtual std::string Read(const std::string& file, const std::string& section, const std::string& key,
                           const std::string& default_value) = 0;
  // WritePrivateProfileString; false when refused.
  virtual bool Write(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& value) = 0;
  // Puts the system's cached copy of `file`, if it keeps one, on the disk.
  virtual void Flush(const std::string& file) = 0;
  // True when the ANSI code page holds `text` exactly, no character replaced.
  virtual bool FitsAnsi(std::string_view text) = 0;
  // The bytes of a UTF-16LE file with its mark holding `text` in `encoding`
  // (kAnsi: the ANSI code page); nullopt when they cannot be decoded.
  virtual std::optional<std::string> Utf16File(TextEncoding encoding, std::string_view text) = 0;
  // The name of a new, empty file of this user's own, for a copy that only this
  // object reads; empty, with the reason in `error`, when refused.
  virtual std::string TemporaryFile(FileError& error) = 0;
  // Tells that the file at `path` is in an encoding the profile functions misread
  // and could not be switched, with the system's reason for the refused step.
  virtual void SwitchRefused(const std::string& path, FileError error) = 0;
  // Tells that the file at `path` was in UTF-8 without a mark, which the
  // profile functions read as ANSI, and is read as UTF-8 from now on.
  virtual void ReadAsUtf8(const std::string& path) = 0;
};

class ProfileIniFile : public TCustomIniFile {
 public:
  ProfileIniFile(std::string file_name, ProfileSystem& system, FileSteps& steps);
  // Flushes the system's cached copy of the file and deletes the copy read in
  // its place, if there was one.
  ~ProfileIniFile() override;

  // Before the first read: a switch that stopped halfway is undone, and a file in
  // UTF-8 (with a mark or without one) or in UTF-16BE is switched to UTF-16LE. When that switch is
  // refused, the values are read from a UTF-16LE copy of the file's text, the file
  // itself left as it is.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& default_value) override;
  // Throws EIniFileException ("Unable to write to <file>") when the file could
  // not be prepared (ANSI and UTF-16LE files only are written) or the write was
  // refused.
  void WriteString(const std::string& section, const std::string& key, const std::string& value) override;

 private:
  // Once per object, before its first read or write: a switch to UTF-16LE that
  // stopped halfway may have left the old file beside its place; it goes back.
  void RestoreOnce();
  // Once per object, before its first read: the file prepared, and where the
  // reads go.
  const std::string& ReadPath();

  ProfileSystem& system_;
  FileSteps& steps_;
  bool restored_ = false;
  std::optional<std::string> read_path_;
  std::string copy_;  // the temporary copy read in the file's place, if any
};

}  // namespace orvanth
