#pragma once

#include <string>

namespace orvanth {

// The text of the error box: the message with a full stop added when its last
// character sorts after ".": "Unable to write to C:\\a.ini" -> "... C:\\a.ini.",
// while "Done." and "(see above)" stay as they are.
std::string MessageWithFullStop(std::string message);

}  // namespace orvanth
