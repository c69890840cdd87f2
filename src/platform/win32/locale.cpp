#include "platform/win32/locale.h"

#include "platform/win32/text.h"

namespace orvanth::win32 {
namespace {

std::string LocaleText(LCID locale, LCTYPE type, const char* fallback) {
  wchar_t buffer[64];
  const int n = ::GetLocaleInfoW(locale, type, buffer, 64);
  return n > 0 ? Narrow(std::wstring_view(buffer, static_cast<size_t>(n - 1))) : fallback;
}

// Separators are single characters: the query through a one-character buffer
// fails for a longer one, which then falls back.
std::string LocaleChar(LCID locale, LCTYPE type, const char* fallback) {
  wchar_t buffer[2];
  const int n = ::GetLocaleInfoW(locale, type, buffer, 2);
  return n == 2 ? Narrow(std::wstring_view(buffer, 1)) : fallback;
}

bool LocaleFlag(LCID locale, LCTYPE type, wchar_t fallback) {
  wchar_t buffer[4];
  const wchar_t c = ::GetLocaleInfoW(locale, type, buffer, 4) > 0 ? buffer[0] : fallback;
  return c != L'0';
}

TimeFormat& Current() {
  static TimeFormat format = ReadTimeFormat(::GetThreadLocale());
  return format;
}

}  // namespace

TimeFormat ReadTimeFormat(LCID locale) {
  TimeFormat f;
  f.hours_leading_zero = LocaleFlag(locale, LOCALE_ITLZERO, L'0');
  f.clock_24h = LocaleFlag(locale, LOCALE_ITIME, L'0');
  f.marker_first = LocaleFlag(locale, LOCALE_ITIMEMARKPOSN, L'0');
  f.time_separator = LocaleChar(locale, LOCALE_STIME, ":");
  f.am = LocaleText(locale, LOCALE_S1159, "am");
  f.pm = LocaleText(locale, LOCALE_S2359, "pm");
  f.decimal_separator = LocaleChar(locale, LOCALE_SDECIMAL, ".");
  return f;
}

const TimeFormat& CurrentTimeFormat() { return Current(); }

void ReloadTimeFormatFromUserDefault() {
  // Refused only for a locale the system does not know, which the user's default
  // is not; the format is then read from the thread's locale as it stands.
  ::SetThreadLocale(LOCALE_USER_DEFAULT);
  Current() = ReadTimeFormat(::GetThreadLocale());
}

}  // namespace orvanth::win32
