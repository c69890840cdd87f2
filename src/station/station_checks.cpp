/*
 * Judges readings that were taken elsewhere and words the verdicts; it asks the system nothing and
 * keeps no state between calls. Each check turns its group of readings into a CheckResult with a
 * mark, the text of what was read and a note. Where a single reading proves a risk, the other
 * readings' failures do not hide it; kUnknown is for when a missing answer could change the
 * verdict. CheckStation gathers the results in the checks' order, and StateLines turns them into
 * sorted lines for display.
 */
#include "station/station_checks.h"

namespace orvanth {
namespace {

// The next code point of UTF-8 `text` at `at`, which moves past it; a byte that
// begins no sequence stands for itself.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
  // Plain char may be signed, and a byte from 0x80 up would then be negative in the comparisons
  // and shifts below.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(at);
  // The lead byte's top bits give the length: 110 two bytes, 1110 three, 11110 four. A
  // continuation byte met here matches none of them and counts as one.
  int length = first < 0x80 ? 1 : (first >> 5) == 0x6 ? 2 : (first >> 4) == 0xE ? 3 : (first >> 3) == 0x1E ? 4 : 1;
  // A sequence cut off by the end of the text gives its lead byte alone, so nothing is read past
  // the end.
  if (at + length > text.size()) length = 1;
  // The mask drops the length bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. For Ё,
  // bytes D0 81, the lead leaves 0x10, and 0x10 << 6 | 0x01 makes 0x401.
  char32_t code = length == 1 ? first : first & (0x7F >> length);
  for (int i = 1; i < length; ++i) code = (code << 6) | (byte(at + i) & 0x3F);
  at += length;
  return code;
}

// The lower case of the letters that account names are written in.
char32_t Folded(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  // 0xD7 is the multiplication sign in the midst of the capitals; folding it would make it equal
  // to the division sign, 0xF7.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;      // Latin-1
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;                  // А-Я
  // This row lies 0x50 from its small letters, not 0x20: Ё, 0x401, becomes ё, 0x451.
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;                  // Ѐ-Џ, Ё among them
  return c;
}

std::string Trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  // A character other than a blank was found above, so the search from the end finds one too.
  return std::string(text.substr(begin, text.find_last_not_of(" \t") - begin + 1));
}

// "Name=value", "Name not set", "Name: REG_BINARY", "Name: <reason>" of a value.
std::string ValueText(std::string_view name, const ValueRead& value) {
  const std::string n(name);
  switch (value.state) {
    case ValueRead::State::kAbsent:
      return n + " not set";
    case ValueRead::State::kText:
      return n + "=" + value.text;
    case ValueRead::State::kNumber:
      return n + "=" + std::to_string(value.number);
    case ValueRead::State::kOtherType:
      return n + " of another type than Windows reads";
    case ValueRead::State::kFailed:
      break;
  }
  // The system's reason is not put here; the checks pass it on in the note.
  return n + " unreadable";
}

std::string In(const char* key) { return " (" + std::string(key) + ")"; }

CheckResult Result(Check check, Mark mark, std::string read, std::string note = {}) {
  return CheckResult{check, mark, std::move(read), std::move(note)};
}

// The first failure's reason among `values`, for a check that cannot decide.
std::string FirstFailure(std::initializer_list<const ValueRead*> values) {
  // The order of the list decides which reason is shown when several reads failed.
  for (const ValueRead* v : values) {
    if (v->state == ValueRead::State::kFailed) return v->failure;
  }
  return {};
}

bool IsText(const ValueRead& v) { return v.state == ValueRead::State::kText; }

}  // namespace

bool SameAccountName(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  // Each index moves by its own text's sequence length, so the two are kept apart.
  while (i < a.size() && j < b.size()) {
    if (Folded(NextCodePoint(a, i)) != Folded(NextCodePoint(b, j))) return false;
  }
  // Both texts must be used up: "ann" is not "anna", while two empty names are equal.
  return i == a.size() && j == b.size();
}

std::string GigabytesText(std::uint64_t bytes) {
  // Whole and remaining parts are scaled apart, since bytes * 10 could overflow 64 bits.
  // 1610612736 bytes give 1 * 10 + 5 = 15 tenths, "1.5 GB". One byte under 1 GB gives 9 tenths, so
  // a drive marked as short does not show as "1.0 GB".
  const std::uint64_t tenths = bytes / kLowDiskBytes * 10 + bytes % kLowDiskBytes * 10 / kLowDiskBytes;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
}

CheckResult CheckSignIn(const SignInReadings& r) {
  const Check c = Check::kSignIn;
  const std::string read = ValueText("AutoAdminLogon", r.auto_logon) + ", " + ValueText("DefaultUserName", r.user) +
                           ", " + ValueText("DefaultDomainName", r.domain) + In(kWinlogonKey);
  // The order of the tests matters from here on: whether automatic sign-in is on is settled first,
  // then whether a user is named, and last whether it is the watchdog's own user.
  if (r.auto_logon.state == ValueRead::State::kFailed) return Result(c, Mark::kUnknown, read, r.auto_logon.failure);
  const char* const turn_on =
      "после перезапуска никто не войдёт в Windows, и программа не запустится: настройте автоматический вход "
      "этого пользователя (Autologon или netplwiz, пароль хранится как секрет LSA)";
  // A REG_DWORD of 1 would look right in the line, as "AutoAdminLogon=1", so the note names the
  // type that is needed before the general advice.
  if (r.auto_logon.state == ValueRead::State::kOtherType || r.auto_logon.state == ValueRead::State::kNumber) {
    return Result(c, Mark::kRisk, read, "AutoAdminLogon должно быть строкой (REG_SZ) \"1\"; " + std::string(turn_on));
  }
  if (!IsText(r.auto_logon) || Trimmed(r.auto_logon.text) != "1") return Result(c, Mark::kRisk, read, turn_on);
  if (r.user.state == ValueRead::State::kFailed) return Result(c, Mark::kUnknown, read, r.user.failure);
  if (!IsText(r.user) || Trimmed(r.user.text).empty()) return Result(c, Mark::kRisk, read, turn_on);
  // Without the watchdog's own account there is nothing to compare with. This comes after the
  // tests above because their risks hold whoever runs the watchdog.
  if (!r.account) return Result(c, Mark::kUnknown, read, r.account_failure);
  const std::string runs_as = r.account_domain.empty() ? *r.account : r.account_domain + "\\" + *r.account;
  // Domains are compared only when both are known. A DefaultDomainName that is absent, blank or
  // unreadable does not count as a difference, and the user names alone decide.
  const bool other_domain = IsText(r.domain) && !Trimmed(r.domain.text).empty() && !r.account_domain.empty() &&
                            !SameAccountName(Trimmed(r.domain.text), r.account_domain);
  if (!SameAccountName(Trimmed(r.user.text), *r.account) || other_domain) {
    return Result(c, Mark::kRisk, read + "; the watchdog runs as " + runs_as,
                  "Windows входит другим пользователем, а сторож запущен как " + runs_as +
                      ": настройте автоматический вход этого пользователя");
  }
  return Result(c, Mark::kFine, read);
}

CheckResult CheckNotice(const NoticeReadings& r) {
  const Check c = Check::kNotice;
  std::string set;
  bool spaces_only = false;
  auto look = [&](const char* name, const ValueRead& v, const char* key) {
    // The text is tested untrimmed on purpose: a value of blanks alone still counts as a notice.
    // The quotes added below make such a value visible in the line.
    if (!IsText(v) || v.text.empty()) return;
    spaces_only = spaces_only || Trimmed(v.text).empty();
    set += (set.empty() ? "" : ", ") + std::string(name) + "='" + v.text + "'" + In(key);
  };
  look("LegalNoticeCaption", r.winlogon_caption, kWinlogonKey);
  look("LegalNoticeText", r.winlogon_text, kWinlogonKey);
  look("LegalNoticeCaption", r.policy_caption, kPoliciesSystemKey);
  look("LegalNoticeText", r.policy_text, kPoliciesSystemKey);
  // One notice that is set proves the risk, so failures among the other three values are looked at
  // only after this.
  if (!set.empty()) {
    std::string note =
        "Windows показывает это уведомление перед входом и ждёт нажатия, автоматический вход не начнётся: "
        "удалите значение (администратор)";
    if (spaces_only) note += "; значение из одних пробелов Windows тоже показывает";
    return Result(c, Mark::kRisk, set, note);
  }
  const std::string read = "LegalNoticeCaption, LegalNoticeText empty" + In(kWinlogonKey) + In(kPoliciesSystemKey);
  const std::string failure =
      FirstFailure({&r.winlogon_caption, &r.winlogon_text, &r.policy_caption, &r.policy_text});
  if (!failure.empty()) return Result(c, Mark::kUnknown, read, failure);
  return Result(c, Mark::kFine, read);
}

CheckResult CheckStart(const StartReadings& r) {
  const std::string read = r.value_name + In(kRunKeyName) + " and its StartupApproved\\Run entry";
  if (r.runs) return Result(Check::kStartAtSignIn, Mark::kFine, read);
  return Result(Check::kStartAtSignIn, Mark::kRisk, read + ": absent or disabled",
                "после входа сторож не запустится: включите «Запускать при входе в Windows» в системном меню");
}

CheckResult CheckRestartPending(const RestartReadings& r) {
  const Check c = Check::kRestartPending;
  auto key_text = [](const char* name, const KeyRead& k) {
    return std::string(name) + (k.state == KeyRead::State::kPresent  ? " present"
                                : k.state == KeyRead::State::kAbsent ? " absent"
                                                                     : " unreadable");
  };
  // The active hours are shown for the operator and have no part in the mark.
  std::string read = key_text(kRebootRequiredKey, r.reboot_required) + ", " +
                     key_text(kRebootPendingKey, r.reboot_pending) + "; " +
                     ValueText("ActiveHoursStart", r.active_start) + ", " + ValueText("ActiveHoursEnd", r.active_end) +
                     In(kUpdateUxKey);
  // Either key is enough. A key that could not be read matters only when the other is not present,
  // as it might then be the one that is.
  if (r.reboot_required.state == KeyRead::State::kPresent || r.reboot_pending.state == KeyRead::State::kPresent) {
    return Result(c, Mark::kRisk, read,
                  "Windows перезагрузится сама вне активных часов: перезагрузите компьютер, когда программа не "
                  "нужна, и проверьте автоматический вход");
  }
  for (const KeyRead* k : {&r.reboot_required, &r.reboot_pending}) {
    if (k->state == KeyRead::State::kFailed) return Result(c, Mark::kUnknown, read, k->failure);
  }
  return Result(c, Mark::kFine, read);
}

CheckResult CheckCrashBox(const CrashBoxReadings& r) {
  const Check c = Check::kCrashBox;
  const std::string read = ValueText("DontShowUI", r.user) + In(kWerUserKey) + ", " +
                           ValueText("DontShowUI", r.machine) + In(kWerMachineKey) + ", " +
                           ValueText("DontShowUI", r.user_policy) + In(kWerUserPolicyKey) + ", " +
                           ValueText("DontShowUI", r.machine_policy) + In(kWerMachinePolicyKey);
  const char* const note =
      "Windows покажет окно «прекращена работа программы» и будет ждать нажатия, а не закроет её: выберите «Не "
      "показывать окно сбоя Windows» в системном меню";
  // A policy decides over the user's and the machine's own values, the
  // machine's policy over the user's.
  for (const ValueRead* policy : {&r.machine_policy, &r.user_policy}) {
    // Only a number decides; an absent policy or one of another type passes the question on. The
    // first number found ends it, even 0: a machine policy of 0 gives a risk although the user's
    // policy says 1.
    if (policy->state == ValueRead::State::kNumber) {
      return policy->number ? Result(c, Mark::kFine, read) : Result(c, Mark::kRisk, read, note);
    }
  }
  for (const ValueRead* own : {&r.user, &r.machine}) {
    // Unlike a policy, a 0 here does not end the search: with the user's value 0 and the machine's
    // 1 the result is fine.
    if (own->state == ValueRead::State::kNumber && own->number) return Result(c, Mark::kFine, read);
  }
  const std::string failure = FirstFailure({&r.machine_policy, &r.user_policy, &r.user, &r.machine});
  if (!failure.empty()) return Result(c, Mark::kUnknown, read, failure);
  // With nothing set anywhere the box is shown, so absent values are a risk here and not a fine
  // state.
  return Result(c, Mark::kRisk, read, note);
}

CheckResult CheckSleep(const PowerReadings& r) {
  const Check c = Check::kSleep;
  auto figure = [](const char* name, const FigureRead& f) {
    if (!f.value) return std::string(name) + " unreadable";
    // Two different tests: an empty optional means not read, while a value of 0 was read and means
    // never.
    return std::string(name) + "=" + (*f.value ? std::to_string(*f.value) + " s" : std::string("never"));
  };
  std::string read = "the active power scheme's AC values: ";
  if (!r.scheme_failure.empty()) {
    read += "unreadable";
  } else {
    read += figure("STANDBYIDLE", r.standby) + ", " + figure("HIBERNATEIDLE", r.hibernate) + ", " +
            figure("VIDEOIDLE", r.video);
  }
  // Asked before the scheme's failure: the watchdog's hold makes the check fine whatever the
  // scheme says, even when it could not be read.
  if (r.kept_awake) {
    return Result(c, Mark::kFine, read + "; kept awake by the watchdog (KeepAwake=1)",
                  "компьютер и дисплей не засыпают, пока открыто окно программы: их держит сторож");
  }
  if (!r.scheme_failure.empty()) return Result(c, Mark::kUnknown, read, r.scheme_failure);
  bool risk = false;
  std::string failure;
  for (const FigureRead* f : {&r.standby, &r.hibernate, &r.video}) {
    // The first test asks whether the figure was read, the second whether it is other than 0. With
    // standby at 1800 s and the video figure unreadable, the risk stands and the failure is not
    // reported.
    if (f->value && *f->value) risk = true;
    if (!f->value && failure.empty()) failure = f->failure;
  }
  if (risk) {
    return Result(c, Mark::kRisk, read,
                  "компьютер или дисплей уснёт: выберите «Не давать компьютеру засыпать» в системном меню, или "
                  "(администратор) powercfg /change standby-timeout-ac 0, hibernate-timeout-ac 0, monitor-timeout-ac 0");
  }
  if (!failure.empty()) return Result(c, Mark::kUnknown, read, failure);
  return Result(c, Mark::kFine, read);
}

CheckResult CheckScreenLock(const ScreenReadings& r) {
  const Check c = Check::kScreenLock;
  auto figure = [](const char* name, const FigureRead& f) {
    return std::string(name) + (f.value ? "=" + std::to_string(*f.value) : std::string(" unreadable"));
  };
  std::string read = figure("SPI_GETSCREENSAVEACTIVE", r.active) + ", " + figure("SPI_GETSCREENSAVESECURE", r.secure) +
                     ", " + figure("SPI_GETSCREENSAVETIMEOUT", r.timeout) + " s; " +
                     ValueText("SCRNSAVE.EXE", r.saver_file) + In(kDesktopKey) + ", " +
                     ValueText("SCRNSAVE.EXE", r.policy_saver_file) + In(kDesktopPolicyKey) + "; " +
                     ValueText("InactivityTimeoutSecs", r.inactivity) + In(kPoliciesSystemKey);
  // The value stays in the line even where it has no effect, so the text explains why a figure
  // other than 0 gives no risk.
  if (!r.inactivity_applies) read += " (not applied before Windows 8)";
  auto chosen = [](const ValueRead& v) { return IsText(v) && !Trimmed(v.text).empty(); };
  // A secure screen saver locks only when one is chosen: "(None)" with the
  // box ticked, or a leftover ScreenSaverIsSecure=1, locks nothing.
  const bool saver = chosen(r.saver_file) || chosen(r.policy_saver_file);
  // Each figure must be both read and other than 0. The timeout is shown in the line but does not
  // enter the decision.
  const bool secure_on = r.active.value && *r.active.value && r.secure.value && *r.secure.value;
  const bool secure_saver = secure_on && saver;
  const bool inactivity_lock =
      r.inactivity_applies && r.inactivity.state == ValueRead::State::kNumber && r.inactivity.number;
  if (secure_saver || inactivity_lock) {
    return Result(c, Mark::kRisk, read,
                  "экран заблокируется, и программа будет не видна: снимите «Начинать с экрана входа в систему» в "
                  "параметрах заставки; InactivityTimeoutSecs удаляет администратор");
  }
  for (const FigureRead* f : {&r.active, &r.secure}) {
    if (!f->value) return Result(c, Mark::kUnknown, read, f->failure);
  }
  // Here no saver name was found, or the risk would have been returned above. An unreadable name
  // may hide one, which matters only while the secure saver is switched on.
  if (secure_on) {
    for (const ValueRead* v : {&r.saver_file, &r.policy_saver_file}) {
      if (v->state == ValueRead::State::kFailed) return Result(c, Mark::kUnknown, read, v->failure);
    }
  }
  if (r.inactivity_applies && r.inactivity.state == ValueRead::State::kFailed) {
    return Result(c, Mark::kUnknown, read, r.inactivity.failure);
  }
  return Result(c, Mark::kFine, read);
}

CheckResult CheckDiskSpace(const std::vector<DiskReading>& disks) {
  const Check c = Check::kDiskSpace;
  std::string read;
  bool risk = false;
  std::string failure;
  for (const DiskReading& d : disks) {
    read += (read.empty() ? "" : ", ") + std::string("GetDiskFreeSpaceExW ") + d.root + " (" + d.what + "): ";
    if (d.free.value) {
      read += GigabytesText(*d.free.value) + " free";
      // Exactly 1 GB free is still fine; one byte less is a risk. One short drive marks the whole
      // check.
      risk = risk || *d.free.value < kLowDiskBytes;
    } else {
      read += "unreadable";
      // The drive's root goes before the reason because one note serves all the drives, and only
      // the first failure is kept.
      if (failure.empty()) failure = d.root + ": " + d.free.failure;
    }
  }
  if (disks.empty()) read = "GetDiskFreeSpaceExW: no drive to ask";
  if (risk) {
    return Result(c, Mark::kRisk, read,
                  "меньше 1 GB свободно: журнал и программа могут перестать писать файлы; освободите место");
  }
  // With no drives the failure text is empty, so the result is unknown with an empty note and the
  // line itself says why.
  if (!failure.empty() || disks.empty()) return Result(c, Mark::kUnknown, read, failure);
  return Result(c, Mark::kFine, read);
}

StationResults CheckStation(const StationReadings& r) {
  // The order must follow the numbers in Check, since StateLines keeps it within each group. A new
  // check needs kCheckCount, its row in kCheckRows and its call here together: an entry left out
  // of this list would compile and become a default CheckResult, shown as an unknown sign-in.
  return {CheckSignIn(r.sign_in),     CheckNotice(r.notice),         CheckStart(r.start),
          CheckRestartPending(r.restart), CheckCrashBox(r.crash_box), CheckSleep(r.power),
          CheckScreenLock(r.screen),  CheckDiskSpace(r.disks)};
}

std::string StateLine(const CheckResult& result) {
  const char* mark = result.mark == Mark::kFine ? "✓" : result.mark == Mark::kRisk ? "✗" : "?";
  std::string line = std::string(mark) + " " + std::string(RowOf(result.check).title) + ": " + result.read;
  // The note brings its own full stop before it, so a result without a note has no stray one. A
  // fine result can have a note too, as when CheckSleep finds the PC kept awake.
  if (!result.note.empty()) {
    line += result.mark == Mark::kRisk      ? ". Что сделать: " + result.note
            : result.mark == Mark::kUnknown ? ". Не прочитать: " + result.note
                                            : ". " + result.note;
  }
  // The system's reasons end with a full stop of their own.
  return line.back() == '.' ? line : line + ".";
}

std::vector<std::string> StateLines(const StationResults& results) {
  std::vector<std::string> lines;
  // One pass for each mark keeps the checks' order inside a group without a sort. Results marked
  // fine, risk, unknown, risk come out as the second, fourth, third and first. A mark missing from
  // this list would drop its lines.
  for (const Mark mark : {Mark::kRisk, Mark::kUnknown, Mark::kFine}) {
    for (const CheckResult& r : results) {
      if (r.mark == mark) lines.push_back(StateLine(r));
    }
  }
  return lines;
}

}  // namespace orvanth
