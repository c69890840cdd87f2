/*
 * Runs ReplaceWholeFile and RestoreOldFile against a fake whose files are a map of names to texts
 * and whose steps can be refused by name. Each test sets the files and the refusals, makes one
 * call, and compares both the answer and the complete set of files left behind. Tables cover the
 * chosen failures, a sweep pairs every listed step with every listed error, and one test fixes the
 * order of the calls.
 */
#include "platform/file_replace.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "platform/file_steps_fake.h"

namespace orvanth {
namespace {

using testing::FakeFileSteps;
using namespace testing;  // the error codes

// The tables spell these names out again inside their step keys, such as "move s.ini.old", and
// they follow the suffixes that NewTextName and OldFileName add. A change to either has to be made
// in all these places, or a refusal no longer meets its step.
const std::string kPath = "s.ini", kNew = "s.ini.new", kOld = "s.ini.old";
// The two texts differ so that a test can tell which one stands at a name. A refused write leaves
// half of the new one: 9 of its 18 characters, "the whole".
const std::string kOldText = "[Setting]\r\nStudio=old\r\n; kept\r\n", kNewText = "the whole new text";

// The files beside the path, by name and text, as a test expects them.
using Files = std::map<std::string, std::string>;

// The answer and the files are kept together, since a true or false is right only if it agrees
// with what stands at the path.
struct Outcome {
  bool replaced;
  Files files;
};

// One rewrite on a fresh fake, so no refusal or leftover passes from case to case. `refuse` maps a
// step and its file to the error that step gives. No `refusal` is passed on, so the reason for a
// failure is not checked here.
Outcome Replace(std::map<std::string, FileError> refuse, bool existed = true, Files files = {{kPath, kOldText}}) {
  FakeFileSteps steps;
  steps.files = std::move(files);
  steps.refuse = std::move(refuse);
  const bool replaced = ReplaceWholeFile(steps, kPath, existed, kNewText);
  return {replaced, steps.files};
}

// The halfway cases follow the recovery in order. Once the replace has moved the old file to
// s.ini.old, nothing stands at the path, and the old file is moved back: false. If that move is
// refused, or the backup cannot be seen, the new text is moved in instead: true. If both moves are
// refused, nothing is deleted, because the two files beside the path are then the only whole
// copies.
TEST(ReplaceWholeFile, EachRefusedStepLeavesTheOldFileOrTheNewOneAndKeepsEveryOnlyCopy) {
  const struct {
    const char* name;
    std::map<std::string, FileError> refuse;
    bool replaced;
    // Everything expected on the disk, not only the path, so a forgotten leftover fails the case
    // as well.
    Files files;
  } cases[] = {
      {"nothing refused", {}, true, {{kPath, kNewText}}},
      {"create: sharing violation", {{"create s.ini.new", kErrorSharingViolation}}, false, {{kPath, kOldText}}},
      {"create: access denied", {{"create s.ini.new", kErrorAccessDenied}}, false, {{kPath, kOldText}}},
      {"write: disk full", {{"write s.ini.new", kErrorDiskFull}}, false, {{kPath, kOldText}}},
      {"write: disk full, the part written cannot go",
       {{"write s.ini.new", kErrorHandleDiskFull}, {"delete s.ini.new", kErrorSharingViolation}},
       false,
       {{kPath, kOldText}, {kNew, kNewText.substr(0, kNewText.size() / 2)}}},
      {"flush: access denied", {{"flush s.ini.new", kErrorAccessDenied}}, false, {{kPath, kOldText}}},
      {"replace: unable to remove replaced", {{"replace s.ini", kErrorUnableToRemoveReplaced}}, false,
       {{kPath, kOldText}}},
      {"replace: unable to move replacement", {{"replace s.ini", kErrorUnableToMoveReplacement}}, false,
       {{kPath, kOldText}}},
      {"replace: sharing violation", {{"replace s.ini", kErrorSharingViolation}}, false, {{kPath, kOldText}}},
      {"replace: access denied", {{"replace s.ini", kErrorAccessDenied}}, false, {{kPath, kOldText}}},
      {"replace stops halfway: the old file goes back", {{"replace s.ini", kErrorUnableToMoveReplacement2}},
       false, {{kPath, kOldText}}},
      {"replace stops halfway, the old file cannot go back: the new one takes the place",
       {{"replace s.ini", kErrorUnableToMoveReplacement2}, {"move s.ini.old", kErrorSharingViolation}},
       true,
       {{kPath, kNewText}}},
      {"replace stops halfway, neither can move: both stay whole",
       {{"replace s.ini", kErrorUnableToMoveReplacement2},
        {"move s.ini.old", kErrorAccessDenied},
        {"move s.ini.new", kErrorSharingViolation}},
       false,
       {{kOld, kOldText}, {kNew, kNewText}}},
      {"replace stops halfway, the new text cannot go after the old file is back",
       {{"replace s.ini", kErrorUnableToMoveReplacement2}, {"delete s.ini.new", kErrorSharingViolation}},
       false,
       {{kPath, kOldText}, {kNew, kNewText}}},
      {"replace stops halfway, the system cannot tell the backup is there",
       {{"replace s.ini", kErrorUnableToMoveReplacement2}, {"exists s.ini.old", kErrorAccessDenied}},
       true,
       {{kPath, kNewText}}},
      {"replaced, the backup cannot go", {{"delete s.ini.old", kErrorSharingViolation}}, true,
       {{kPath, kNewText}, {kOld, kOldText}}},
      {"refused, the new text cannot go",
       {{"replace s.ini", kErrorUnableToRemoveReplaced}, {"delete s.ini.new", kErrorAccessDenied}},
       false,
       {{kPath, kOldText}, {kNew, kNewText}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = Replace(c.refuse);
    EXPECT_EQ(outcome.replaced, c.replaced);
    EXPECT_EQ(outcome.files, c.files);
  }
}

// Every step, refused with every code the system gives for it, alone and after
// a replace that stopped halfway: what stands at the path is whole.
TEST(ReplaceWholeFile, NoRefusalLeavesThePathPartOrEmptyWhileAWholeFileCouldStandThere) {
  // Ten steps with ten errors, each with and without a halfway replace, make 200 runs. The sweep
  // checks the promise about the path rather than one exact outcome per pair.
  const std::string steps[] = {"create s.ini.new", "write s.ini.new", "flush s.ini.new", "exists s.ini",
                               "exists s.ini.old", "delete s.ini.old", "replace s.ini",   "move s.ini.old",
                               "move s.ini.new",   "delete s.ini.new"};
  // The rewrite looks only at whether a step was refused, never at which code it gave, so even a
  // code that is odd for its step has to end in an allowed state.
  const FileError errors[] = {kErrorFileNotFound,           kErrorAccessDenied,           kErrorSharingViolation,
                              kErrorLockViolation,          kErrorHandleDiskFull,         kErrorDiskFull,
                              kErrorAlreadyExists,          kErrorUnableToRemoveReplaced, kErrorUnableToMoveReplacement,
                              kErrorUnableToMoveReplacement2};
  for (const bool halfway : {false, true}) {
    for (const std::string& step : steps) {
      for (const FileError error : errors) {
        SCOPED_TRACE(step + " refused with " + std::to_string(error) + (halfway ? " after a halfway replace" : ""));
        std::map<std::string, FileError> refuse{{step, error}};
        // When the swept step is the replace itself, its own error stays; setting the halfway code
        // here would overwrite it.
        if (halfway && step != "replace s.ini") refuse["replace s.ini"] = kErrorUnableToMoveReplacement2;
        const Outcome o = Replace(refuse);
        // An optional keeps a missing file apart from an empty one: an empty file at the path has
        // to fail the comparisons below, not pass as absent.
        const auto at = [&](const std::string& name) -> std::optional<std::string> {
          const auto it = o.files.find(name);
          return it == o.files.end() ? std::nullopt : std::optional(it->second);
        };
        if (o.replaced) {
          EXPECT_EQ(at(kPath), kNewText);
        } else if (at(kPath)) {
          // After a false answer, a file at the path has to be the old one in full.
          EXPECT_EQ(at(kPath), kOldText);
        } else {
          // Only when the system refused every way back, and then both stay whole.
          EXPECT_EQ(at(kOld), kOldText);
          EXPECT_EQ(at(kNew), kNewText);
        }
        // A new text cut short may stay only beside the old text at the path. A leftover new text
        // that is whole passes.
        EXPECT_FALSE(at(kPath) != kOldText && at(kNew) && at(kNew) != kNewText) << "a part written is left alone";
      }
    }
  }
}

// With `existed` false the new text is moved into place and ReplaceFile's step is not used. When
// that move is refused, recovery finds neither a file nor a backup and tries the same move again;
// the second refusal leaves the new text where it is.
TEST(ReplaceWholeFile, ANewFileIsMovedIntoPlace) {
  const struct {
    const char* name;
    std::map<std::string, FileError> refuse;
    Files before;
    bool replaced;
    Files after;
  } cases[] = {
      {"moved", {}, {}, true, {{kPath, kNewText}}},
      // Nothing stood at the path: the new text stays, since nothing else holds it.
      {"move refused", {{"move s.ini.new", kErrorAccessDenied}}, {}, false, {{kNew, kNewText}}},
      // A file came meanwhile: it stays, and the new text goes.
      {"a file came meanwhile", {}, {{kPath, "other"}}, false, {{kPath, "other"}}},
      {"write refused", {{"write s.ini.new", kErrorDiskFull}}, {}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // `existed` is false even in the case that has a file at the path: that stands for one that
    // appeared after the caller looked.
    const Outcome outcome = Replace(c.refuse, false, c.before);
    EXPECT_EQ(outcome.replaced, c.replaced);
    EXPECT_EQ(outcome.files, c.after);
  }
}

TEST(ReplaceWholeFile, ABackupLeftBesideAWholeFileMakesWayAndTheCallsComeInOrder) {
  FakeFileSteps steps;
  steps.files = {{kPath, kOldText}, {kOld, "an earlier backup"}};
  EXPECT_TRUE(ReplaceWholeFile(steps, kPath, true, kNewText));
  EXPECT_EQ(steps.files, (Files{{kPath, kNewText}}));
  // The old backup goes before the replace, which needs that name free, and only after the path
  // was seen to hold a file. The second delete removes the backup that this replace has just made.
  EXPECT_EQ(steps.calls, (std::vector<std::string>{"create s.ini.new", "write s.ini.new", "flush s.ini.new",
                                                   "exists s.ini", "exists s.ini.old", "delete s.ini.old",
                                                   "replace s.ini", "delete s.ini.old"}));
}

// Moving back needs all three: no file at the path, a backup, and a new text beside it. The new
// text stays after a successful restore, as the function only moves the old file; its content is
// not looked at.
TEST(RestoreOldFile, MovesBackOnlyAnOldFileBesideNoFile) {
  const struct {
    const char* name;
    Files before;
    std::map<std::string, FileError> refuse;
    bool restored;
    Files after;
  } cases[] = {
      {"old file alone: a leftover, not a halfway replace", {{kOld, kOldText}}, {}, false, {{kOld, kOldText}}},
      {"old file and new text", {{kOld, kOldText}, {kNew, kNewText}}, {}, true, {{kPath, kOldText}, {kNew, kNewText}}},
      {"a file at the path", {{kPath, "x"}, {kOld, kOldText}}, {}, false, {{kPath, "x"}, {kOld, kOldText}}},
      {"new text alone", {{kNew, "\xFF"}}, {}, false, {{kNew, "\xFF"}}},
      {"move refused",
       {{kOld, kOldText}, {kNew, kNewText}},
       {{"move s.ini.old", kErrorSharingViolation}},
       false,
       {{kOld, kOldText}, {kNew, kNewText}}},
      {"nothing", {}, {}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSteps steps;
    steps.files = c.before;
    steps.refuse = c.refuse;
    EXPECT_EQ(RestoreOldFile(steps, kPath), c.restored);
    // Compared after a refusal too: a false answer has to leave every file as it was.
    EXPECT_EQ(steps.files, c.after);
  }
}

}  // namespace
}  // namespace orvanth
