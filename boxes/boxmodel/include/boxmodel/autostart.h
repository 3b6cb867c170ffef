// The scheduler's start-up entry: an XDG autostart file, written when the user chose to start
// the scheduler and removed when the user stopped it. The manager and the wizard write it only
// through these functions.
#pragma once

#include <string>

namespace boxmodel {

inline constexpr char kAutostartName[] = "verariduvazuvodu";

// $XDG_CONFIG_HOME/autostart/verariduvazuvodu.desktop, or ~/.config/... when it is unset;
// "" when neither is known.
std::string AutostartEntryPath();
// The scheduler's program: the folder of this program + "boxclock" (system form).
std::string SchedulerProgramPath();
// Writes the entry under a temporary name and moves it into place, so that a second write is
// an identical rewrite. `program` is the scheduler's path in the system form.
bool WriteAutostartEntry(const std::string& program);
// True also when there was no entry.
bool DeleteAutostartEntry();
// The entry's text for a Linux program path.
std::string AutostartEntryText(const std::string& linuxProgram);

}  // namespace boxmodel
