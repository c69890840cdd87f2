#include "settings/settings_path.h"

#include "platform/path.h"

namespace orvanth {

std::string SettingsPathFor(std::string_view executable_path) { return WithoutExtension(executable_path) + ".ini"; }

std::string LogPathFor(std::string_view executable_path) { return WithoutExtension(executable_path) + ".log"; }

}  // namespace orvanth
