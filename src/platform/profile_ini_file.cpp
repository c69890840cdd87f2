#include "platform/profile_ini_file.h"

#include "platform/file_replace.h"

namespace orvanth {

ProfileIniFile::ProfileIniFile(std::string file_name, ProfileSystem& system, FileSteps& steps)
    : TCustomIniFile(std::move(file_name)), system_(system), steps_(steps) {}

ProfileIniFile::~ProfileIniFile() {
  // A flush that fails leaves the system's cached copy to be written later;
  // there is no caller left to tell.
  system_.Flush(FileName());
  // The system may keep the copy it read cached as well: flushed first, so that
  // nothing of it outlives the file. A copy that cannot be deleted stays in the
  // user's temporary folder, which the system's cleanup empties; it holds
  // nothing that the file does not.
  if (!copy_.empty()) {
    system_.Flush(copy_);
    steps_.Delete(copy_);
  }
}

void ProfileIniFile::RestoreOnce() {
  if (restored_) return;
  restored_ = true;
  // Refused, the restore leaves the files as they are; the read then gives the
  // defaults, and the write goes on as it would.
  RestoreOldFile(steps_, FileName());
}

const std::string& ProfileIniFile::ReadPath() {
  if (read_path_) return *read_path_;
  RestoreOnce();
  read_path_ = FileName();
  // The system's cached copy goes to disk first, so that the file read here is
  // the one the profile functions would read.
  system_.Flush(FileName());
  ProfileReadPrep prep = PrepareProfileRead(steps_, FileName(), [this](TextEncoding encoding, std::string_view text) {
    return system_.Utf16File(encoding, text);
  });
  if (!prep.unswitched) {
    if (prep.unmarked_utf8) system_.ReadAsUtf8(FileName());
    return *read_path_;
  }
  system_.SwitchRefused(FileName(), prep.refusal);
  // The values are read from a copy in UTF-16LE, by the same functions, so that
  // they read exactly as they will once the file can be switched. Without a copy
  // the file is read as it is; a save then tries the switch again and, refused,
  // writes nothing over the user's values.
  FileError error = 0;
  std::string copy = system_.TemporaryFile(error);
  if (copy.empty()) return *read_path_;
  std::unique_ptr<FileSteps::NewFile> out = steps_.Create(copy, error);
  if (out && out->Write(*prep.unswitched) == 0) {
    out.reset();
    read_path_ = copy_ = std::move(copy);
  } else {
    out.reset();
    steps_.Delete(copy);
  }
  return *read_path_;
}

std::string ProfileIniFile::ReadString(const std::string& section, const std::string& key,
                                       const std::string& default_value) {
  // The call cannot fail: a missing file, section or key gives the default.
  return system_.Read(ReadPath(), section, key, default_value);
}

void ProfileIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  RestoreOnce();
  const bool fits = system_.FitsAnsi(section) && system_.FitsAnsi(key) && system_.FitsAnsi(value);
  // The system's cached copy goes to disk first, so that the read that decides
  // on the encoding sees every earlier write.
  system_.Flush(FileName());
  if (!PrepareProfileWrite(steps_, FileName(), fits, [this](TextEncoding encoding, std::string_view text) {
        return system_.Utf16File(encoding, text);
      })) {
    throw WriteRefused();
  }
  if (!system_.Write(FileName(), section, key, value)) throw WriteRefused();
  // Written: later reads of this object see the file itself, now in an encoding
  // that the profile functions read.
  if (!copy_.empty()) {
    system_.Flush(copy_);
    steps_.Delete(copy_);
    copy_.clear();
    read_path_ = FileName();
  }
}

}  // namespace orvanth
