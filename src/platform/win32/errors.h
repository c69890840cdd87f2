// Where an error raised inside an event handler ends up. Exceptions never cross
// a window procedure: each dispatch point catches and hands the error here, and
// the application shows it in its error box and goes on.
#pragma once

#include <exception>
#include <functional>

namespace orvanth::win32 {

using ExceptionHandler = std::function<void(const std::exception&)>;

// The application installs its error box here; until then a plain message box
// serves. Returns the handler that was there before.
ExceptionHandler SetExceptionHandler(ExceptionHandler handler);
void HandleException(const std::exception& error);

// Runs `f`, turning any exception into HandleException. For use at dispatch points.
template <typename F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    HandleException(e);
  }
}

}  // namespace orvanth::win32
