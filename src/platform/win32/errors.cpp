/*
 * Passes an exception to the installed handler, or shows a plain message box while there is none.
 */
#include "platform/win32/errors.h"

#include <windows.h>

#include <utility>

#include "platform/win32/text.h"

namespace orvanth::win32 {
namespace {
// Being local to the function, the handler is constructed on first use, whichever caller comes
// first.
ExceptionHandler& Handler() {
  static ExceptionHandler handler;
  return handler;
}
}  // namespace

ExceptionHandler SetExceptionHandler(ExceptionHandler handler) { return std::exchange(Handler(), std::move(handler)); }

void HandleException(const std::exception& error) {
  if (Handler()) {
    Handler()(error);
    return;
  }
  ::MessageBoxW(nullptr, Widen(error.what()).c_str(), L"Error", MB_OK | MB_ICONSTOP);
}

}  // namespace orvanth::win32
