// The conditions under which the watchdog acts on the studio, each a small rule
// with its own decision, so that a new one is a new unit here and one line in
// the keeper's list (watch/studio_keeper), and nothing in the window.
//
// Three rules stand for every studio: its window gone (launch it), its process
// ended (look at once rather than at the next second), and how it ended (its
// exit code: a crash, or a close by itself or from outside). The others are
// conditions of a studio whose window still stands but that does not work; the
// keeper runs them in a fixed order at each tick that finds the window, and the
// first that holds has the studio's process ended, which the window test of
// the same tick then launches again.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tell/activity_log.h"
#include "tell/studio_exit.h"
#include "watch/hung_watch.h"

namespace orvanth {

// What a tick found of the studio: its window (none: a zero window) and the
// moment on the steady count that stands still while the PC sleeps.
struct StudioSight {
  StudioWindow window;
  std::uint64_t steady_ms = 0;
};

// Sends the studio's window a question that it answers once its thread has
// handled it, without waiting: the hung condition's only way to the studio.
class WindowQuestions {
 public:
  virtual ~WindowQuestions() = default;
  // Sent: nullopt; the answer then runs `answered`. Refused: the system's reason.
  virtual std::optional<std::string> Ask(StudioWindow window, std::function<void(StudioWindow)> answered) = 0;
  virtual std::uint64_t SteadyMs() = 0;
};

// Reads the studio's memory through the one handle on its process: the memory
// condition's only way to the studio.
class MemoryQuestions {
 public:
  virtual ~MemoryQuestions() = default;
  // The commit charge (private bytes) of process `pid` when it is the process
  // held, the watchdog may end it, and the system tells it; nullopt otherwise.
  virtual std::optional<std::uint64_t> PrivateBytes(unsigned long pid) = 0;
};

// Whether an installer is at work on the studio: the installer wait's only way
// to the system (watch/installer_wait).
class InstallerQuestions {
 public:
  virtual ~InstallerQuestions() = default;
  // Windows Installer runs an installation: its mutex Global\_MSIExecute exists.
  virtual bool InstallerRunning() = 0;
  // Another process holds the studio's file open for writing (or to replace it).
  virtual bool StudioFileInUse() = 0;
};

// What a box of the studio's own says: its caption, and the text of its
// controls as far as they give it.
struct BoxText {
  std::string caption;
  std::string text;
  friend bool operator==(const BoxText&, const BoxText&) = default;
};

// Looks at the boxes the studio shows, without waiting on it: the blocked
// condition's only way to the studio.
class BoxQuestions {
 public:
  virtual ~BoxQuestions() = default;
  // The box that stops the studio's window: a visible, enabled top-level window
  // of its own process while the window itself is disabled; 0 when its window
  // is enabled, or no such box stands.
  virtual std::uintptr_t BlockingBox(StudioWindow window) = 0;
  // What the box says, read once when it appears.
  virtual BoxText ReadBox(std::uintptr_t box) = 0;
  // Whether the window is still disabled, asked of a window that a box was
  // found before: one question, without looking for the box. A window gone
  // counts as disabled (the window test sees it gone).
  virtual bool WindowDisabled(StudioWindow window) = 0;
};

// The commit charge from what GetProcessMemoryInfo filled: PrivateUsage when
// the system filled the extended structure (`extended`: its cb came back whole)
// and set it, else PagefileUsage. Windows holds the commit charge in both,
// except that Windows 7 leaves PagefileUsage 0; Wine 8 fills only the basic
// structure, PrivateUsage left 0, and counts the studio's memory in PagefileUsage.
std::uint64_t CommitBytes(bool extended, std::uint64_t private_usage, std::uint64_t pagefile_usage);

// The window gone: the studio is launched (and looked for again 10 seconds on).
bool WindowGone(const StudioSight& sight);

// What the end of the process that the watchdog waits on asks for.
enum class EndedAction {
  kIgnore,   // not the process waited on (one let go before its end was heard)
  kRelease,  // let it go, and run no tick: the Windows session is ending
  kTickNow,  // let it go, and run the tick at once, to launch the studio again
};
EndedAction OnProcessEnded(unsigned long ended_pid, unsigned long watched_pid, bool session_ending);

// A condition of a studio whose window stands but does not work.
class StandingCondition {
 public:
  virtual ~StandingCondition() = default;
  // One tick that found the studio's window: true when its process must be
  // ended now and launched again.
  virtual bool Holds(const StudioSight& sight) = 0;
  // The process was ended because this condition held (or could not be, for
  // `failure`): the journal tells why, and the launch that follows as caused by it.
  virtual void TellEnded(WatchdogJournal& journal, const StudioSight& sight, const std::string& failure) = 0;
  // The cause it ends the studio for (its dump is named with the cause's word).
  virtual Cause EndsFor() const = 0;
  // The studio's process was ended, or the condition turned off: what it
  // watched is forgotten.
  virtual void Forget() = 0;
};

// A studio whose window has not answered for the set time (HungWatch), while
// the option RestartHung is on. A window that cannot be asked is told once per
// process and never counts as hung.
class HungCondition : public StandingCondition {
 public:
  HungCondition(WindowQuestions& questions, ActivityLog& log) : questions_(questions), log_(log) {}

  void SetOptions(bool on, unsigned hung_seconds);
  void SetOn(bool on) { on_ = on; }
  bool On() const { return on_; }
  unsigned HungSeconds() const { return watch_.HungSeconds(); }

  bool Holds(const StudioSight& sight) override;
  void TellEnded(WatchdogJournal& journal, const StudioSight& sight, const std::string& failure) override;
  Cause EndsFor() const override { return Cause::kHung; }
  void Forget() override { watch_.Forget(); }
  // How long the question on its way has waited; none when none is.
  std::optional<std::uint64_t> SilentMs(std::uint64_t now_ms) const { return watch_.WaitingMs(now_ms); }

 private:
  WindowQuestions& questions_;
  ActivityLog& log_;
  bool on_ = false;
  HungWatch watch_;
  unsigned silent_seconds_ = 0;       // of the window found hung, for its line
  unsigned long unaskable_pid_ = 0;  // the process told as one that cannot be asked
};

// The studio's memory is read this often while a limit is set.
inline constexpr std::uint64_t kMemoryReadMs = 10000;
// Reads in a row above the limit that restart the studio.
inline constexpr int kMemoryReadsAbove = 3;
inline constexpr std::uint64_t kBytesPerMB = 1024 * 1024;

// A studio that outgrows its memory: its commit charge, in whole MB, read every
// kMemoryReadMs, above MaxMemoryMB at kMemoryReadsAbove reads in a row. Off
// with no limit set (0): nothing is read. A read below the limit, or one the
// system refuses, starts the count again; so does another process.
class MemoryCondition : public StandingCondition {
 public:
  explicit MemoryCondition(MemoryQuestions& memory) : memory_(memory) {}

  void SetLimitMB(unsigned limit_mb) {
    limit_mb_ = limit_mb;
    Forget();
  }
  unsigned LimitMB() const { return limit_mb_; }

  bool Holds(const StudioSight& sight) override;
  void TellEnded(WatchdogJournal& journal, const StudioSight& sight, const std::string& failure) override;
  Cause EndsFor() const override { return Cause::kMemory; }
  void Forget() override;

 private:
  MemoryQuestions& memory_;
  unsigned limit_mb_ = 0;
  unsigned long pid_ = 0;                     // the process whose reads count
  std::optional<std::uint64_t> last_read_ms_;  // on the steady count
  int above_ = 0;                              // reads in a row above the limit
  std::uint64_t last_mb_ = 0;                  // the latest read above it, for its line
};

// How often the blocked condition looks for a box.
inline constexpr std::uint64_t kBoxLookMs = 5000;
// How long a box may stop the studio by default, and what the settings file
// may set instead.
inline constexpr unsigned kDefaultBlockedMinutes = 10;
inline constexpr unsigned kMinBlockedMinutes = 1;
inline constexpr unsigned kMaxBlockedMinutes = 1440;

// "The studio has shown the box '<caption>: <text>' for N min" (the caption
// alone when the box gives no text).
std::string BoxShownLine(const BoxText& box, unsigned minutes);

// A studio stopped by a box of its own: its window disabled behind the same
// box for BlockedMinutes, on the steady count. With RestartBlocked on, the
// process is ended; off, the line is told once per box and the studio left
// alone, so that whoever looks learns why it stands still. Another box, or the
// window enabled again, starts the count afresh: a dialog that a person uses
// for a while is the same box only while it stands.
//
// The box is looked for every kBoxLookMs, not at every tick: a box counts in
// minutes, and the look costs the tick a question to the studio's window.
// Between looks, a tick asks only whether the window is still disabled, while a
// box is counted: a box closed and shown again (a dialog keeps its handle) starts
// afresh as before. The tick at which the box would be acted on or told looks
// again first, so that a box closed since the last look never ends the studio.
class BlockedCondition : public StandingCondition {
 public:
  BlockedCondition(BoxQuestions& boxes, ActivityLog& log) : boxes_(boxes), log_(log) {}

  // Either looks at the next tick.
  void SetOptions(bool on, unsigned minutes) {
    on_ = on;
    minutes_ = minutes;
    last_look_ms_.reset();
  }
  void SetOn(bool on) {
    on_ = on;
    last_look_ms_.reset();
  }
  bool On() const { return on_; }
  unsigned Minutes() const { return minutes_; }

  bool Holds(const StudioSight& sight) override;
  void TellEnded(WatchdogJournal& journal, const StudioSight& sight, const std::string& failure) override;
  Cause EndsFor() const override { return Cause::kBox; }
  void Forget() override;
  // What the box that stands before the studio's window says, from the time it
  // was first seen; none without one.
  std::optional<BoxText> Standing() const {
    return box_ != 0 ? std::optional<BoxText>(text_) : std::nullopt;
  }

 private:
  BoxQuestions& boxes_;
  ActivityLog& log_;
  bool on_ = false;
  unsigned minutes_ = kDefaultBlockedMinutes;
  StudioWindow window_;          // the window the box stands before
  std::uintptr_t box_ = 0;       // the box standing, 0 for none
  std::uint64_t since_ms_ = 0;   // when it was first seen, on the steady count
  BoxText text_;                 // what the latest box said, for its line
  unsigned stood_minutes_ = 0;   // how long it stood, for its line
  bool told_ = false;            // its line is in the log (the item off)
  std::optional<std::uint64_t> last_look_ms_;  // on the steady count
};

}  // namespace orvanth
