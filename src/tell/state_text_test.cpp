/*
 * Checks the Russian text of the state box as it is put together from a filled-in state, with no
 * window, log file or process behind it. The moment and duration formats are checked first on
 * their own, since the full text is built with them. One builder then supplies a healthy running
 * studio: one test compares its whole text exactly, and a table alters a fresh copy per row and
 * looks for fragments. Dates and times are fixed, so the results do not depend on the clock.
 */
#include "tell/state_text.h"

#include <gtest/gtest.h>

#include "tell/period_counts_cases.h"

namespace orvanth {
namespace {

// A Moment counts in days, with the time of day as the fraction, so a date and a time are simply
// added. The year and month stay at December 2026, which leaves the cases below to differ by day
// and time.
Moment At(int day, int hours, int minutes, int seconds) {
  return EncodeDate(2026, 12, day) + EncodeTimeOfDay(hours, minutes, seconds, 0);
}

TEST(FormatStateMoment, DayFirstToTheSecond) {
  // The text is cut out of "2026-12-15 06:00:04" by position: day from 8, month from 5, year from
  // 0, then the rest from 10, which brings its own space before the time.
  EXPECT_EQ(FormatStateMoment(At(15, 6, 0, 4)), "15.12.2026 06:00:04");
  // Milliseconds are dropped, as in the log, so the same moment reads alike in both.
  EXPECT_EQ(FormatStateMoment(EncodeDate(2026, 12, 31) + EncodeTimeOfDay(23, 59, 59, 999)), "31.12.2026 23:59:59");
}

TEST(FormatStateDuration, HoursAndMinutesRoundedDown) {
  // The cases sit at the edges of the branches: zero and below, under a minute, under an hour, and
  // above. 7559 seconds give 125 whole minutes, so 2 hours and a padded "05". Hours are not turned
  // into days, hence "50 ч".
  const struct {
    double seconds;
    const char* expected;
  } cases[] = {
      {0, "0 мин"},           {-5, "0 мин"},          {0.4, "меньше минуты"}, {59.9, "меньше минуты"},
      {60, "1 мин"},          {3599, "59 мин"},       {3600, "1 ч 00 мин"},   {2 * 3600 + 5 * 60 + 59, "2 ч 05 мин"},
      {50 * 3600 + 600, "50 ч 10 мин"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatStateDuration(c.seconds), c.expected) << c.seconds;
}

// The baseline of the tests below. A change here shifts the exact text of the next test and may
// upset table rows that rely on a value they do not set themselves.
StudioState Running() {
  StudioState state;
  state.now = At(15, 9, 30, 0);
  state.studio_path = "C:\\Program Files\\Orvanth\\OrvanthStudio.exe";
  // A pid other than 0 is what makes the studio count as running: the start, memory and "not
  // working" lines all depend on it.
  state.pid = 4120;
  state.started = At(15, 6, 0, 4);
  // The extra 1023 bytes show that the division to whole MB drops the remainder: the box still
  // says 212.
  state.memory_bytes = 212ull * 1024 * 1024 + 1023;
  state.next_restart = At(16, 6, 0, 0);
  // Planned causes add up to 1 + 1 = 2 and unplanned ones to 2 + 1 + 1 = 4. Memory and message box
  // are not listed, yet the text still names them with 0. The 754 seconds are 12 min 34 s, shown
  // as 12 minutes.
  state.history.last_day = testing::CountsOf(
      {{Cause::kDaily, 1}, {Cause::kButton, 1}, {Cause::kEnded, 2}, {Cause::kHung, 1}, {Cause::kCrashed, 1}}, 754);
  // Here the sums are 7 + 2 = 9 planned and 5 + 1 + 3 + 2 + 1 = 12 unplanned, and 11220 seconds
  // read as 3 h 07 min.
  state.history.last_week = testing::CountsOf({{Cause::kDaily, 7},
                                               {Cause::kButton, 2},
                                               {Cause::kEnded, 5},
                                               {Cause::kHung, 1},
                                               {Cause::kCrashed, 3},
                                               {Cause::kMemory, 2},
                                               {Cause::kBox, 1}},
                                              3 * 3600 + 7 * 60);
  state.history.last_restart = RestartRecord{At(15, 6, 0, 0), Cause::kDaily};
  // More than seven days before `now`, so the counts cover the whole week and no line about the
  // log's first event appears. Leaving it unset would add the line about an empty log instead.
  state.history.known_since = At(1, 0, 0, 1);
  state.log_path = "C:\\RestartOrvanth\\RestartOrvanth.log";
  return state;
}

TEST(StateText, AStudioThatRunsWithAWeekOfLog) {
  // Comparing the whole text pins the order of the lines, the blank lines between blocks and the
  // missing line break at the end. The causes come in the order of the cause table, not in the
  // order the builder lists them.
  EXPECT_EQ(StateText(Running()),
            "Программа: C:\\Program Files\\Orvanth\\OrvanthStudio.exe\n"
            "Работает с 15.12.2026 06:00:04, процесс 4120.\n"
            "Память: 212 МБ.\n"
            "\n"
            "Следующий ежедневный перезапуск: 16.12.2026 06:00:00.\n"
            "Последний перезапуск: 15.12.2026 06:00:00, ежедневный.\n"
            "\n"
            "За последние 24 часа:\n"
            "плановые перезапуски: 2 (ежедневные 1, кнопкой 1);\n"
            "внеплановые перезапуски: 4 (сбой программы 1, программа завершилась или окно пропало 2, "
            "программа зависла 1, превышен предел памяти 0, остановлена окном сообщения 0);\n"
            "без окна программы: 12 мин.\n"
            "\n"
            "За последние 7 дней:\n"
            "плановые перезапуски: 9 (ежедневные 7, кнопкой 2);\n"
            "внеплановые перезапуски: 12 (сбой программы 3, программа завершилась или окно пропало 5, "
            "программа зависла 1, превышен предел памяти 2, остановлена окном сообщения 1);\n"
            "без окна программы: 3 ч 07 мин.\n"
            "\n"
            "Журнал: C:\\RestartOrvanth\\RestartOrvanth.log");
}

// Each row changes one thing of a running studio with a week of log; the text
// then holds `shown` and not `gone`.
TEST(StateText, EachStateHasItsLine) {
  const struct {
    const char* name;
    // A plain function pointer: the lambdas convert to it because they capture nothing, so a row
    // can work only on the state it is given.
    void (*change)(StudioState&);
    // The line breaks inside a fragment matter: they tie it to the start or end of a line and
    // prove which lines stand next to each other.
    const char* shown;
    const char* gone;
  } cases[] = {
      {"not running, the log's reason",
       [](StudioState& s) {
         s.pid = 0;
         s.started.reset();
         // The reason is shown because the pid is 0, and it ends with its own full stop, as none
         // is added after it.
         s.history.last_trouble = "The shell refused to launch C:\\S.exe: Access is denied.";
       },
       "\nНе запущена. Причина по журналу: The shell refused to launch C:\\S.exe: Access is denied.\n", "Работает"},
      {"not running, nothing in the log",
       [](StudioState& s) {
         s.pid = 0;
         s.started.reset();
       },
       "\nНе запущена.\n", "процесс"},
      {"not running: no memory, though a limit is set",
       [](StudioState& s) {
         // The memory figure from the baseline is still set here; the pid of 0 alone keeps the
         // memory line out, limit or not.
         s.pid = 0;
         s.memory_limit_mb = 1024;
       },
       "\nНе запущена.\n\n", "Память"},
      {"memory with its limit", [](StudioState& s) { s.memory_limit_mb = 1024; },
       "процесс 4120.\nПамять: 212 МБ; предел 1024 МБ.\n\n", "Память: 212 МБ.\n"},
      {"memory the system would not tell, with a limit",
       [](StudioState& s) {
         // The reason already ends with a full stop, so no second one is added, and the limit
         // follows as a sentence of its own with a capital letter.
         s.memory_bytes.reset();
         s.memory_unknown = "Access is denied.";
         s.memory_limit_mb = 64;
       },
       "\nПамять: система не сообщила: Access is denied. Предел 64 МБ.\n", "212"},
      {"memory the system would not tell, no reason", [](StudioState& s) { s.memory_bytes.reset(); },
       "\nПамять: система не сообщила.\n", "Предел"},
      {"last restart for the memory",
       [](StudioState& s) { s.history.last_restart = RestartRecord{At(15, 8, 0, 0), Cause::kMemory}; },
       "Последний перезапуск: 15.12.2026 08:00:00, превышен предел памяти.\n", "ежедневный."},
      {"start time refused",
       [](StudioState& s) {
         s.started.reset();
         s.start_unknown = "Access is denied.";
       },
       "\nРаботает, процесс 4120; время запуска система не сообщила: Access is denied.\n", "Работает с"},
      {"start time refused without a reason", [](StudioState& s) { s.started.reset(); },
       "\nРаботает, процесс 4120; время запуска система не сообщила.\n", "Работает с"},
      {"no path set", [](StudioState& s) { s.studio_path.clear(); }, "Программа: путь не задан\n", "OrvanthStudio"},
      {"its window there, hung", [](StudioState& s) { s.work = WorkReason::kHung; },
       "процесс 4120.\nНе работает: программа зависла.\nПамять", "Не запущена"},
      {"its window there, behind its box", [](StudioState& s) { s.work = WorkReason::kBlocked; },
       "процесс 4120.\nНе работает: программа остановлена окном сообщения.\nПамять", "Не работает: программа зависла"},
      {"no window: the log's reason alone", [](StudioState& s) {
         s.pid = 0;
         // The hung state is left set on purpose: without a process it must not produce a "not
         // working" line.
         s.work = WorkReason::kHung;
       },
       "\nНе запущена.\n", "Не работает"},
      {"a crash loop, waiting",
       [](StudioState& s) {
         s.pid = 0;
         // 61000 ms make 61 seconds, which round up to 2 minutes, so the wait is never told too
         // short. The count of 7 takes "раз", while the 3 of the next row takes "раза".
         s.crash_loop = LoopState{At(15, 14, 3, 10), 7, 0xC0000005, 61000};
       },
       "\nНе запущена.\nПрограмма завершается вскоре после каждого запуска: 7 раз с 15.12.2026 14:03:10, последний "
       "код выхода 0xC0000005 (access violation); следующий запуск через 2 мин.\n\n",
       "Память"},
      {"a crash loop of plain ends", [](StudioState& s) { s.crash_loop = LoopState{At(15, 14, 3, 10), 3, 1, {}}; },
       "Память: 212 МБ.\nПрограмма завершается вскоре после каждого запуска: 3 раза с 15.12.2026 14:03:10, последний "
       "код выхода 1; запускается снова сразу.\n\n",
       "следующий запуск"},
      {"last restart by the button",
       [](StudioState& s) { s.history.last_restart = RestartRecord{At(15, 7, 1, 2), Cause::kButton}; },
       "Последний перезапуск: 15.12.2026 07:01:02, кнопкой «Перезапустить сейчас».\n", "ежедневный."},
      {"last restart after a crash",
       [](StudioState& s) { s.history.last_restart = RestartRecord{At(14, 23, 0, 0), Cause::kCrashed}; },
       "Последний перезапуск: 14.12.2026 23:00:00, сбой программы.\n", "ежедневный."},
      {"last restart after an end from outside",
       [](StudioState& s) { s.history.last_restart = RestartRecord{At(14, 23, 0, 0), Cause::kEnded}; },
       "Последний перезапуск: 14.12.2026 23:00:00, программа завершилась или её окно пропало.\n", "ежедневный."},
      {"last restart of a hung studio",
       [](StudioState& s) { s.history.last_restart = RestartRecord{At(15, 8, 0, 0), Cause::kHung}; },
       "Последний перезапуск: 15.12.2026 08:00:00, программа зависла.\n", "ежедневный."},
      {"no restart in the log", [](StudioState& s) { s.history.last_restart.reset(); },
       "Последний перезапуск: в журнале его нет.\n", "ежедневный."},
      {"a log cut by rotation two days ago", [](StudioState& s) { s.history.known_since = At(13, 10, 0, 0); },
       "\nЖурнал помнит события с 13.12.2026 10:00:00; более ранних в нём нет.\nЖурнал: ", "В журнале"},
      {"a log that begins exactly seven days ago", [](StudioState& s) { s.history.known_since = s.now - 7; },
       "\n\nЖурнал: ", "помнит"},
      {"a log file that could not be read",
       [](StudioState& s) { s.log_failure = "C:\\RestartOrvanth\\RestartOrvanth.log: Access is denied."; },
       "\nЖурнал прочитать не удалось: C:\\RestartOrvanth\\RestartOrvanth.log: Access is denied.\nЖурнал: C:",
       "помнит"},
      {"an empty log", [](StudioState& s) { s.history = {}; },
       "без окна программы: 0 мин.\n\nВ журнале ещё нет событий.\nЖурнал: ", "помнит"},
  };
  for (const auto& c : cases) {
    // Built anew for each row, so one row's change cannot leak into the next.
    StudioState state = Running();
    c.change(state);
    const std::string text = StateText(state);
    // The row's name and the whole text are printed on a failure, and the loop goes on to the
    // remaining rows.
    EXPECT_NE(text.find(c.shown), std::string::npos) << c.name << "\n" << text;
    EXPECT_EQ(text.find(c.gone), std::string::npos) << c.name << "\n" << text;
  }
}

}  // namespace
}  // namespace orvanth
