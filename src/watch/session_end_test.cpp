#include "watch/session_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvanth {
namespace {

struct Lines : ActivityLog {
  std::vector<std::string> lines;
  void Write(const std::string& event) override { lines.push_back(event); }
};

// Each step of a session's end as the window sees it, with what the watchdog may
// do after it and the log lines it wrote. "query": the end allowed; "cancel":
// WM_ENDSESSION(FALSE); "end": WM_ENDSESSION(TRUE); "down"/"up": what the system
// says of the session from then on; "wait": a minute passes; "act": the
// watchdog is about to launch or end the studio; "tick": a tick's check alone.
TEST(SessionEndGate, HoldsTheWatchdogBackFromTheEndAllowedUntilItIsCancelled) {
  const struct {
    const char* name;
    std::vector<std::string> steps;
    std::vector<bool> answers;  // MayAct for "act", !HoldsBack for "tick", the resume for "cancel"
    std::vector<std::string> lines;
  } cases[] = {
      {"nothing ends", {"tick", "act", "tick"}, {true, true, true}, {}},
      {"an end allowed, then cancelled",
       {"query", "tick", "act", "cancel", "tick", "act"},
       {false, false, true, true, true},
       {kSessionEndingLine, kSessionGoesOnLine}},
      {"asked twice, told once", {"query", "query", "act", "cancel", "cancel"}, {false, true, false},
       {kSessionEndingLine, kSessionGoesOnLine}},
      {"the session ends for good", {"query", "end", "cancel", "act", "query", "tick"}, {false, false, false},
       {kSessionEndingLine}},
      {"a cancel without an end allowed changes nothing", {"cancel", "act"}, {false, true}, {}},
      {"the system's word alone, then over",
       {"down", "tick", "act", "tick", "act", "up", "tick", "act"},
       {true, false, false, false, true, true},
       {kSessionEndingLine, kSessionGoesOnLine}},
      {"an end allowed whose end never comes: the system's word decides after a minute",
       {"query", "tick", "wait", "down", "tick", "up", "tick", "act"},
       {false, false, true, true},
       {kSessionEndingLine, kSessionGoesOnLine}},
      {"the system's word, then the end allowed and cancelled",
       {"down", "act", "query", "up", "tick", "cancel", "act"},
       {false, false, true, true},
       {kSessionEndingLine, kSessionGoesOnLine}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Lines log;
    bool shutting_down = false;
    std::uint64_t now_ms = 0;
    SessionEndGate gate(log, [&] { return shutting_down; }, [&] { return now_ms; });
    std::vector<bool> answers;
    for (const std::string& step : c.steps) {
      if (step == "query") gate.EndAllowed();
      if (step == "end") gate.Ended();
      if (step == "cancel") answers.push_back(gate.EndCancelled());
      if (step == "down") shutting_down = true;
      if (step == "up") shutting_down = false;
      if (step == "wait") now_ms += kSessionEndPatienceMs;
      if (step == "act") answers.push_back(gate.MayAct());
      if (step == "tick") answers.push_back(!gate.HoldsBack());
    }
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(log.lines, c.lines);
  }
}

// The tick's own check asks the system nothing while nothing has said that the
// session ends: the watchdog's second costs no extra call.
TEST(SessionEndGate, TheTicksCheckAsksTheSystemNothingWhileTheSessionRuns) {
  Lines log;
  int asked = 0;
  SessionEndGate gate(
      log,
      [&] {
        ++asked;
        return false;
      },
      [] { return std::uint64_t{0}; });
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(gate.HoldsBack());
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(gate.MayAct());
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace orvanth
