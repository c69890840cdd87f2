#include "platform/error_text.h"

namespace orvanth {

std::string MessageWithFullStop(std::string message) {
  if (message.empty()) return message;
  // Any byte of a multi-byte UTF-8 character is 0x80 or above, so the last byte
  // tells whether the last character sorts after the full stop.
  if (static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

}  // namespace orvanth
