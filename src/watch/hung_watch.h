// When the studio counts as hung. A studio that hangs keeps its window (greyed
// out as "Not responding"), and so does one that crashed behind a "has stopped
// working" box: the window test alone would watch it forever. While the user has
// asked for it, the tick asks the studio's window, without waiting, whether it
// answers; a window that has not answered for the set time in a row is hung.
//
// A question costs the watchdog's thread about as much as the rest of its tick
// (under Wine, as many round trips to the wineserver, and a pass of its message
// loop of its own for the answer), so a window that answers is asked again only
// a tenth of the set time later, between one and five seconds after the
// question before: the studio is found hung that much later at most, and never
// sooner than the set time after a question it left unanswered.
//
// Time here is a steady count of milliseconds that stands still while the PC
// sleeps, never the wall clock: a clock set forward, a daylight-saving jump or a
// night in hibernation must not make a healthy studio look silent.
#pragma once

#include <cstdint>
#include <optional>

namespace orvanth {

// The studio's window as the watchdog finds it: the window's handle as a number,
// and the process that shows it.
struct StudioWindow {
  std::uintptr_t window = 0;
  unsigned long pid = 0;
  friend bool operator==(const StudioWindow&, const StudioWindow&) = default;
};

// How long a window may go without answering by default, and what the settings
// file may set instead.
inline constexpr unsigned kDefaultHungSeconds = 60;
inline constexpr unsigned kMinHungSeconds = 10;
inline constexpr unsigned kMaxHungSeconds = 3600;
// How much earlier than its time a tick may come and still do what is due then
// (the system's timers are coarse): a question, or a look for a box.
inline constexpr std::uint64_t kEarlyTickMs = 500;
// The least and the most time from one question to the next, once the first
// was answered.
inline constexpr std::uint64_t kMinAskEveryMs = 1000;
inline constexpr std::uint64_t kMaxAskEveryMs = 5000;

enum class HungVerdict {
  kOff,      // not asked for: nothing is sent to the studio
  kAsk,      // send the window a question now
  kWaiting,  // a question is on its way, or the last, answered, went out lately; nothing to do
  kHung,     // silent for the set time since its last answer
};

class HungWatch {
 public:
  explicit HungWatch(unsigned hung_seconds = kDefaultHungSeconds);

  // One tick that found the studio's window `seen` at `now_ms`. The window is
  // hung when a question to it has waited for the set time since it was asked
  // (or since the last answer, if that came later). A window of
  // another handle or process than the one watched starts afresh: it has to
  // answer once (a studio still starting up is never hung) before its silence
  // counts. At most one question is on its way at a time, so that a hung studio's
  // queue does not fill with them, and once it is answered the next goes
  // AskEveryMs() after it was asked.
  HungVerdict Check(StudioWindow seen, std::uint64_t now_ms, bool enabled);
  // The question to `window` was answered (its window procedure returned) at `now_ms`.
  void Answered(StudioWindow window, std::uint64_t now_ms);
  // The question could not be sent; the next tick asks again.
  void NotAsked() {
    asked_ = false;
    ask_at_once_ = true;
  }
  // How long the question on its way has waited at `now_ms`; none when none
  // is, or when the window has never answered (a studio still starting, or one
  // whose messages Windows drops: its silence tells nothing).
  std::optional<std::uint64_t> WaitingMs(std::uint64_t now_ms) const {
    if (!asked_ || !last_answer_ms_ || now_ms < asked_at_ms_) return std::nullopt;
    return now_ms - asked_at_ms_;
  }
  // Whole seconds since the last answer; 0 when the window never answered.
  unsigned SilentSeconds(std::uint64_t now_ms) const;
  // Forgets the window: after its process was ended, or when the watch is off.
  void Forget();
  unsigned HungSeconds() const { return static_cast<unsigned>(hung_ms_ / 1000); }
  std::uint64_t AskEveryMs() const { return ask_every_ms_; }

 private:
  std::uint64_t hung_ms_;
  std::uint64_t ask_every_ms_;
  std::optional<StudioWindow> watched_;
  std::optional<std::uint64_t> last_answer_ms_;
  bool asked_ = false;
  bool ask_at_once_ = false;  // the last question could not be sent
  std::uint64_t asked_at_ms_ = 0;
};

}  // namespace orvanth
