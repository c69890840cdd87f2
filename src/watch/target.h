// The target: the studio program that the watchdog keeps running.
#pragma once

namespace orvanth {

// The class of the target's main window: the one mark by which the target is found.
inline constexpr char kTargetWindowClass[] = "TOrvanthStudio_Main";

// The target path used when the settings file names none.
inline constexpr char kDefaultTargetPath[] = "C:\\Program Files\\Orvanth\\OrvanthStudio.exe";

}  // namespace orvanth
