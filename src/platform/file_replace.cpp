#include "platform/file_replace.h"

namespace orvanth {
namespace {

// True when `bytes` stand in full and flushed at `file`. A file cut short by a
// refused write or flush is no copy of anything, so it goes; should the system
// keep it, it stays a leftover beside the whole file, which the next rewrite
// empties.
bool WriteNewFile(FileSteps& steps, const std::string& file, std::string_view bytes, FileError& error) {
  std::unique_ptr<FileSteps::NewFile> out = steps.Create(file, error);
  if (!out) return false;
  if ((error = out->Write(bytes)) == 0 && (error = out->Flush()) == 0) return true;
  out.reset();
  steps.Delete(file);
  return false;
}

// After the system refused to put the new text in place. Which files stand
// where is asked of the disk rather than read from the error code, so that an
// answer the documentation does not list cannot lead to a deletion.
bool RecoverAfterRefusedReplace(FileSteps& steps, const std::string& path) {
  const std::string fresh = NewTextName(path), old = OldFileName(path);
  if (!steps.Exists(path)) {
    // The replace stopped halfway (ERROR_UNABLE_TO_MOVE_REPLACEMENT_2): the old
    // file stands under the backup name, the new text beside it. The old file
    // goes back first, since the system has just renamed it once; should that be
    // refused, the new text takes the place after all.
    if (steps.Exists(old) && steps.Move(old, path) == 0) {
      steps.Delete(fresh);
      return false;
    }
    if (steps.Move(fresh, path) == 0) {
      steps.Delete(old);
      return true;
    }
    return false;
  }
  // Every other documented refusal leaves both files under their own names: the
  // old file is still at the path, and the new text and any backup copy go.
  steps.Delete(fresh);
  if (steps.Exists(old)) steps.Delete(old);
  return false;
}

}  // namespace

std::string NewTextName(const std::string& path) { return path + ".new"; }
std::string OldFileName(const std::string& path) { return path + ".old"; }

bool RestoreOldFile(FileSteps& steps, const std::string& path) {
  // Only the state a replace that stopped halfway leaves: the old file under its
  // backup name and the new text beside it. A backup alone is a leftover of a
  // rewrite that worked, and must not bring old settings back in place of a file
  // that someone deleted on purpose.
  if (steps.Exists(path) || !steps.Exists(OldFileName(path)) || !steps.Exists(NewTextName(path))) return false;
  return steps.Move(OldFileName(path), path) == 0;
}

bool ReplaceWholeFile(FileSteps& steps, const std::string& path, bool existed, std::string_view bytes,
                      FileError* refusal) {
  const std::string fresh = NewTextName(path), old = OldFileName(path);
  FileError ignored = 0;
  FileError& error = refusal ? *refusal : ignored;
  error = 0;
  if (!WriteNewFile(steps, fresh, bytes, error)) return false;
  if (existed) {
    // A backup left by an earlier rewrite would stand in the way of this one's;
    // the whole file at the path is newer.
    if (steps.Exists(path) && steps.Exists(old)) steps.Delete(old);
    // ReplaceFile keeps the old file's attributes and security. With a backup
    // name, the old file is never deleted by it, only renamed, so that a replace
    // that stops halfway leaves it there to be moved back.
    if ((error = steps.Replace(path, fresh, old)) == 0) {
      // Ignored on purpose: the backup is a copy of what was replaced, and the
      // next rewrite deletes it.
      steps.Delete(old);
      return true;
    }
  } else if ((error = steps.Move(fresh, path)) == 0) {
    return true;
  }
  return RecoverAfterRefusedReplace(steps, path);
}

}  // namespace orvanth
