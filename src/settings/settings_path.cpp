#include "settings/settings_path.h"

namespace orvanth {

std::string SettingsPathFor(std::string_view executable_path) {
  const auto name_start = executable_path.find_last_of("\\:");
  const auto dot = executable_path.rfind('.');
  const bool has_extension = dot != std::string_view::npos && (name_start == std::string_view::npos || dot > name_start);
  return std::string(has_extension ? executable_path.substr(0, dot) : executable_path) + ".ini";
}

}  // namespace orvanth
