#include "watch/win32/studio_box.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "platform/win32/text.h"

namespace orvanth::win32 {
namespace {

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  const int length = ::GetClassNameW(window, name, static_cast<int>(std::size(name)));
  return std::wstring(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// Windows of the studio's process that stand before nobody: tooltips and the
// input method's windows are visible top-level windows too.
bool IsHelperWindow(const std::wstring& class_name) {
  return class_name == L"tooltips_class32" || class_name == L"IME" || class_name == L"MSCTFIME UI";
}

struct BoxSearch {
  HWND window;
  DWORD pid;
  HWND dialog = nullptr;  // of class #32770
  HWND owned = nullptr;   // owned by the studio's window
  HWND other = nullptr;
};

BOOL CALLBACK LookAtTopLevel(HWND candidate, LPARAM context) {
  auto& search = *reinterpret_cast<BoxSearch*>(context);
  if (candidate == search.window || !::IsWindowVisible(candidate) || !::IsWindowEnabled(candidate)) return TRUE;
  DWORD pid = 0;
  ::GetWindowThreadProcessId(candidate, &pid);
  if (pid != search.pid) return TRUE;
  const std::wstring class_name = ClassOf(candidate);
  if (IsHelperWindow(class_name)) return TRUE;
  if (class_name == L"#32770") {
    search.dialog = candidate;
    return FALSE;  // nothing comes before it
  }
  if (!search.owned && ::GetWindow(candidate, GW_OWNER) == search.window) search.owned = candidate;
  if (!search.other) search.other = candidate;
  return TRUE;
}

// Cuts `text` to `chars` UTF-16 units without leaving half of a surrogate
// pair (which a control's text cut by WM_GETTEXT's buffer may end with too).
std::wstring Cut(std::wstring text, std::size_t chars) {
  if (text.size() > chars) text.resize(chars);
  if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
  return text;
}

struct TextGathering {
  WindowTextReader read;
  bool statics_only;
  std::size_t room;
  std::wstring text;
  DWORD started;
};

BOOL CALLBACK GatherChildText(HWND child, LPARAM context) {
  auto& gathering = *reinterpret_cast<TextGathering*>(context);
  // However many controls the box has, reading it, caption included, costs a
  // second and one control's wait at most.
  if (gathering.room == 0 || ::GetTickCount() - gathering.started > 1000) return FALSE;
  if (!::IsWindowVisible(child)) return TRUE;
  const std::wstring class_name = ClassOf(child);
  if (gathering.statics_only && class_name != L"Static") return TRUE;
  if (class_name == L"Static") {
    // A picture is a static control too, whose text names a resource or holds
    // a handle: no words of the box.
    const LONG_PTR kind = ::GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK;
    if (kind == SS_ICON || kind == SS_BITMAP || kind == SS_ENHMETAFILE || kind == SS_OWNERDRAW) return TRUE;
  }
  const std::wstring text = gathering.read(child, gathering.room).value_or(L"");
  if (text.empty()) return TRUE;
  const std::wstring part = Cut(gathering.text.empty() ? text : L" " + text, gathering.room);
  gathering.text += part;
  gathering.room -= part.size();
  return TRUE;
}

}  // namespace

std::optional<std::wstring> SentWindowText(HWND window, std::size_t room) {
  if (room == 0) return std::wstring();
  std::vector<wchar_t> buffer(room + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                             SMTO_BLOCK | SMTO_ABORTIFHUNG | SMTO_ERRORONEXIT, kBoxTextTimeoutMs, &copied)) {
    return std::nullopt;
  }
  // Up to the first null: a control may count more than it copies.
  return Cut(std::wstring(buffer.data(), ::wcsnlen(buffer.data(), std::min<std::size_t>(copied, room))), room);
}

HWND FindBlockingBox(HWND window, DWORD pid) {
  // An enabled window is stopped by no box: the one call of most ticks.
  if (window == nullptr || ::IsWindowEnabled(window) || !::IsWindow(window)) return nullptr;
  BoxSearch search{window, pid};
  ::EnumWindows(LookAtTopLevel, reinterpret_cast<LPARAM>(&search));
  if (search.dialog) return search.dialog;
  return search.owned ? search.owned : search.other;
}

BoxText ReadBoxText(HWND box, WindowTextReader read) {
  const DWORD started = ::GetTickCount();
  std::optional<std::wstring> caption = read(box, kBoxTextChars);
  if (!caption || caption->empty()) {
    // The caption the system keeps for a top-level window, read without a
    // message: what a studio run as administrator still gives, whose process
    // may refuse the message or drop it and answer with nothing.
    caption = Cut(WindowText(box), kBoxTextChars);
  }
  TextGathering gathering{read, ClassOf(box) == L"#32770", kBoxTextChars - std::min(kBoxTextChars, caption->size()),
                          {}, started};
  ::EnumChildWindows(box, GatherChildText, reinterpret_cast<LPARAM>(&gathering));
  return {Narrow(*caption), Narrow(gathering.text)};
}

}  // namespace orvanth::win32
