/*
 * Builds and reads back the texts a crash leaves behind: the dump's file name, the log line and
 * the argument for the new copy. ReadDumpFileName takes apart what DumpFileName puts together, and
 * DumpsToDelete relies on it to pass over foreign files and to order dumps by stamp.
 * RelaunchArguments and CrashedPidOf are a pair in the same way, sharing one prefix. A change to
 * either side of a pair must be made to the other. The functions work only on the values passed in
 * and keep no state.
 */
#include "dumps/dump_names.h"

#include <algorithm>

#include "platform/path.h"

namespace orvanth {
namespace {

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool AllLowerLetters(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// "0x0001A2B3": at least `width` hexadecimal digits. By hand rather than by
// printf, whose MinGW-w64 implementation brings its floating-point code into
// the exe.
std::string Hex(std::uint64_t value, int width) {
  std::string digits;
  // The loop runs once even for 0, which gives "0" rather than no digits.
  do {
    digits.insert(digits.begin(), "0123456789ABCDEF"[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  return "0x" + digits;
}

// `value` in at least `width` decimal digits, zeros before it.
std::string Padded(int value, std::size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

// The last field of `text` after its last '-': cut off `text`.
std::string_view TakeLastField(std::string_view& text) {
  const std::size_t dash = text.rfind('-');
  // With no dash left the whole text is the field and `text` becomes empty, so further calls
  // return empty fields, which ReadDumpFileName refuses.
  if (dash == std::string_view::npos) {
    const std::string_view all = text;
    text = {};
    return all;
  }
  const std::string_view field = text.substr(dash + 1);
  text = text.substr(0, dash);
  return field;
}

constexpr std::string_view kDumpExtension = ".dmp";
constexpr std::string_view kCrashedArgument = "--after-crash=";

}  // namespace

std::string DumpsFolderFor(std::string_view log_path) { return FolderPart(log_path) + kDumpsFolder; }

std::string DumpFileName(std::string_view program, unsigned long pid, const DumpStamp& at, std::string_view word) {
  // The fixed widths matter twice: the reader demands 8 and 6 digits, and stamps of equal length
  // sort as text in order of time.
  const std::string stamp = Padded(at.year, 4) + Padded(at.month, 2) + Padded(at.day, 2) + "-" + Padded(at.hour, 2) +
                            Padded(at.minute, 2) + Padded(at.second, 2);
  return FileNamePart(WithoutExtension(program)) + "-" + std::to_string(pid) + "-" + stamp + "-" + std::string(word) +
         std::string(kDumpExtension);
}

std::optional<DumpName> ReadDumpFileName(std::string_view name) {
  if (name.size() <= kDumpExtension.size() || name.substr(name.size() - kDumpExtension.size()) != kDumpExtension) {
    return std::nullopt;
  }
  std::string_view rest = name.substr(0, name.size() - kDumpExtension.size());
  // Fields come off the right end, so a program name may hold dashes:
  // "My-App-4312-20261215-061000-crash.dmp" leaves "My-App" in `rest`.
  const std::string_view word = TakeLastField(rest);
  const std::string_view time = TakeLastField(rest);
  const std::string_view date = TakeLastField(rest);
  const std::string_view pid = TakeLastField(rest);
  // At most ten digits keeps std::stoull below from throwing on overflow.
  if (!AllLowerLetters(word) || time.size() != 6 || !AllDigits(time) || date.size() != 8 || !AllDigits(date) ||
      !AllDigits(pid) || pid.size() > 10 || rest.empty()) {
    return std::nullopt;
  }
  const unsigned long long number = std::stoull(std::string(pid));
  // Ten digits can still exceed 32 bits: 4294967295 passes, 4294967296 does not.
  if (number == 0 || number > 0xFFFFFFFFull) return std::nullopt;
  return DumpName{std::string(rest), static_cast<unsigned long>(number), std::string(date) + "-" + std::string(time),
                  std::string(word)};
}

std::vector<std::string> DumpsToDelete(const std::vector<std::string>& names, std::size_t keep) {
  struct Dump {
    std::string stamp;
    std::string name;
  };
  std::vector<Dump> dumps;
  for (const std::string& name : names) {
    if (const std::optional<DumpName> read = ReadDumpFileName(name)) dumps.push_back({read->stamp, name});
  }
  if (dumps.size() <= keep) return {};
  // Oldest first; equal stamps fall back to the name, so the result does not depend on the order
  // of `names`.
  std::sort(dumps.begin(), dumps.end(),
            [](const Dump& a, const Dump& b) { return a.stamp != b.stamp ? a.stamp < b.stamp : a.name < b.name; });
  std::vector<std::string> old;
  // Five dumps with `keep` 3 give indexes 0 and 1, the two oldest.
  for (std::size_t i = 0; i + keep < dumps.size(); ++i) old.push_back(dumps[i].name);
  return old;
}

std::string CrashLine(std::uint32_t code, std::string_view module, std::uint64_t address, std::uint64_t module_base) {
  std::string line = "RestartOrvanth crashed: exception " + Hex(code, 8) + " at ";
  if (module.empty()) return line + Hex(address, 1);
  // The offset stays the same wherever the module is loaded: address 0x50001A2B with base
  // 0x50000000 gives "+0x1A2B".
  return line + std::string(module) + "+" + Hex(address - module_base, 1);
}

std::string TerminateLine(std::string_view what) {
  return "RestartOrvanth crashed: an exception nothing caught: " + std::string(what);
}

// A run of exactly kRelaunchAfterMs counts as long enough.
bool RelaunchAfterCrash(std::uint64_t ran_ms) { return ran_ms >= kRelaunchAfterMs; }

std::string RelaunchArguments(unsigned long crashed_pid) {
  return std::string(kCrashedArgument) + std::to_string(crashed_pid);
}

std::optional<unsigned long> CrashedPidOf(std::string_view command_line) {
  // The program's own name first: up to the closing quote when quoted, else
  // up to the first blank (as Windows' own parsing takes the first argument).
  std::size_t at = 0;
  if (!command_line.empty() && command_line[0] == '"') {
    const std::size_t close = command_line.find('"', 1);
    if (close == std::string_view::npos) return std::nullopt;
    at = close + 1;
  } else {
    at = command_line.find_first_of(" \t");
    if (at == std::string_view::npos) return std::nullopt;
  }
  std::string_view rest = command_line.substr(at);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
  // The prefix must come first after the program's name, and the check below lets only digits
  // follow, so a further argument gives no pid.
  if (rest.substr(0, kCrashedArgument.size()) != kCrashedArgument) return std::nullopt;
  const std::string_view pid = rest.substr(kCrashedArgument.size());
  if (!AllDigits(pid) || pid.size() > 10) return std::nullopt;
  const unsigned long long number = std::stoull(std::string(pid));
  if (number == 0 || number > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<unsigned long>(number);
}

}  // namespace orvanth
