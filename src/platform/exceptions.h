// The error classes that the program's handlers raise and the window framework
// shows in its error box. Messages are UTF-8.
#pragma once

#include <stdexcept>
#include <string>

namespace orvanth {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text that is no valid time or number.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// The system refused to write the settings file.
class EIniFileException : public Exception {
 public:
  using Exception::Exception;
};

// The file-name field refused a value.
class EComboEditError : public Exception {
 public:
  using Exception::Exception;
};

// The system refused a call that the program cannot go without, such as
// registering a window class or creating a window. The message names the call
// and carries the system's own text.
class EOSError : public Exception {
 public:
  using Exception::Exception;
};

// The system refused a resource such as a window timer.
class EOutOfResources : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace orvanth
