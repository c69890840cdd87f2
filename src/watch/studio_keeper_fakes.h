// The keeper's system as a test sets it (FakeStudio: the studio's window and
// process, every call recorded), a log that keeps its lines with their kinds,
// and a keeper on both with its one tick. Test code only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock_fake.h"
#include "watch/studio_keeper.h"

namespace orvanth::keeper_testing {

struct Lines : ActivityLog {
  std::vector<std::string> lines;
  std::vector<LogEvent> kinds;  // each line's
  void Write(const std::string& event) override { Tell(LogEvent::kNote, event); }
  void Tell(LogEvent kind, const std::string& event) override {
    lines.push_back(event);
    kinds.push_back(kind);
  }
  bool Has(const std::string& part) const {
    for (const std::string& line : lines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  int Count(const std::string& part) const {
    int n = 0;
    for (const std::string& line : lines) n += line.find(part) != std::string::npos;
    return n;
  }
};

// The studio's window and process as a test sets them; every call recorded.
struct FakeStudio : StudioSystem {
  StudioWindow window{0x100, 4120};
  std::map<unsigned long, std::string> refuse_open;  // pid -> reason
  std::optional<std::string> refuse_question;
  std::string refuse_end;
  LaunchOutcome launch{LaunchResult::kLaunched, {}};
  bool shutting_down = false;
  std::uint64_t now_ms = 0;
  std::vector<std::string> calls;
  std::vector<std::function<void(StudioWindow)>> questions;
  unsigned long followed = 0;
  bool held = false;
  unsigned long refused_pid = 0;
  bool waits = true;                    // false: the wait on the held process was refused
  std::optional<std::uint32_t> exited;  // the held process's exit code, once it has ended
  std::optional<std::uint64_t> memory;  // the held process's private bytes, when the system tells
  std::uintptr_t box = 0;               // the box that stops the studio's window, 0 for none
  std::map<std::uintptr_t, BoxText> box_texts;
  int box_looks = 0;                    // BlockingBox calls: one a tick, kept out of `calls`
  bool installer = false;               // Windows Installer runs
  bool file_in_use = false;             // the studio's file is open for writing elsewhere

  std::optional<std::string> Ask(StudioWindow, std::function<void(StudioWindow)> answered) override {
    calls.push_back("ask");
    if (refuse_question) return refuse_question;
    questions.push_back(std::move(answered));
    return std::nullopt;
  }
  std::uint64_t SteadyMs() override { return now_ms; }
  StudioWindow FindWindow(StudioWindow) override {
    calls.push_back("find");
    return window;
  }
  std::optional<std::string> Follow(StudioWindow seen) override {
    if (seen.pid == followed && (held || refused_pid == seen.pid)) return std::nullopt;
    followed = seen.pid;
    held = false;
    exited.reset();
    if (seen.pid == 0) return std::nullopt;
    calls.push_back("open " + std::to_string(seen.pid));
    if (const auto it = refuse_open.find(seen.pid); it != refuse_open.end()) {
      refused_pid = seen.pid;
      return it->second;
    }
    held = true;
    return std::nullopt;
  }
  unsigned long Watched() override { return held && waits ? followed : 0; }
  unsigned long Followed() override { return followed; }
  void Release() override {
    calls.push_back("release");
    held = false;
    followed = 0;
    exited.reset();
  }
  std::string End() override {
    calls.push_back("end " + std::to_string(followed));
    if (!held) return "Access is denied.";
    if (refuse_end.empty()) exited = 0;  // TerminateProcess(process, 0)
    return refuse_end;
  }
  std::optional<std::uint64_t> PrivateBytes(unsigned long pid) override {
    calls.push_back("memory " + std::to_string(pid));
    if (!held || pid != followed) return std::nullopt;
    return memory;
  }
  std::uintptr_t BlockingBox(StudioWindow seen) override {
    ++box_looks;
    return seen == window ? box : 0;
  }
  bool WindowDisabled(StudioWindow seen) override { return seen == window && box != 0; }
  BoxText ReadBox(std::uintptr_t read) override {
    calls.push_back("read box " + std::to_string(read));
    return box_texts[read];
  }
  ExitReading ExitCode() override {
    calls.push_back("exit code");
    if (!held) return {};
    if (!exited) return {ExitState::kRunning, 0};
    return {ExitState::kEnded, *exited};
  }
  LaunchOutcome Launch(const std::string& path) override {
    calls.push_back("launch " + path);
    if (launch.result == LaunchResult::kLaunched && launch.pid) {
      // The shell's process, held from its launch.
      followed = launch.pid;
      held = true;
      exited.reset();
    }
    return launch;
  }
  bool ShuttingDown() override { return shutting_down; }
  bool InstallerRunning() override { return installer; }
  bool StudioFileInUse() override { return file_in_use; }
  DumpOutcome dump{"OrvanthStudio-4120-20261217-031502-hung.dmp", {}};
  std::function<void()> on_dump;  // what happens while the dump is written
  std::vector<std::string> dumps;  // each dump's word, with the process followed then: "hung 4120"
  DumpOutcome Dump(std::string_view word) override {
    dumps.push_back(std::string(word) + " " + std::to_string(followed));
    calls.push_back("dump");
    if (on_dump) on_dump();
    return dump;
  }

  void AnswerAll() {
    auto pending = std::move(questions);
    questions.clear();
    for (auto& answer : pending) answer(window);
  }
};

struct Keeper {
  FakeStudio studio;
  Lines log;
  FakeClock clock;
  StudioKeeper keeper{studio, log, clock};

  // One tick that is no restart, as the scheduler runs it.
  bool Tick(const std::string& path = "C:\\S\\s.exe") {
    keeper.CheckConditions();
    const bool there = keeper.WindowThere();
    if (!there) keeper.Launch(path);
    return there;
  }
  // The same, asking first whether the launch is held back, as the scheduler does.
  bool TickWithHolds(const std::string& path = "C:\\S\\s.exe") {
    keeper.CheckConditions();
    if (keeper.WindowThere()) return true;
    if (!keeper.LaunchHeld()) keeper.Launch(path);
    return false;
  }
};

}  // namespace orvanth::keeper_testing
