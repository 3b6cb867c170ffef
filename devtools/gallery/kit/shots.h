// What every part of the gallery shares: the pictures it took, each with its title and what the
// look check found, written as OUTDIR/<part>NN.png and listed in OUTDIR/<part>.list, so that the
// parts run in processes of their own (their resource tables would collide in one) and the
// front gathers them into one index page.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "user/user.h"

namespace gallery {

struct Shot {
  std::string file, title, faults;
};

// Where the pictures go and the prefix of their names; false when OUTDIR is no usable folder.
// With PEL_GALLERY_DRIVE=1 in the environment the part drives its windows (StartDriving).
bool Begin(const std::string& outdir, const std::string& part);
// Dumps a window (with its pop-ups over it when composite) and records it once.
void Dump(HWND window, bool composite = false);
bool Dumped(HWND window);
// Writes OUTDIR/<part>.list (and OUTDIR/<part>.drive when driving); false when it cannot be
// written.
bool Finish();
// From now on every window dumped is also driven at the display with real X events (the
// checks of pel/screendriver.h), before the part acts on it; every page of a wizard too.
void StartDriving();
// The rows the driving of a part wrote (FormatRows lines); none when it did not drive.
std::vector<std::string> ReadDriveRows(const std::string& outdir, const std::string& part);
// The shots a part listed; a missing list gives none.
std::vector<Shot> ReadList(const std::string& outdir, const std::string& part);
// The index page over all shots; the number of shots with faults, or -1 when unwritable.
int WriteIndex(const std::string& outdir, const std::vector<Shot>& shots);

// The newest visible top-level dialog of this thread (message boxes and pickers are dialogs too).
HWND NewestDialog();
void Click(HWND dialog, int id);
// Closes a dialog with Cancel, No or OK, whichever it has.
void Close(HWND dialog);
// Empties the queue as the program's loop does.
void Drain();

// From a timer that runs inside modal loops: a dialog that comes on top is dumped the first time,
// then given to `act` with its title and how often it was on top before. It is closed when act
// says so (or there is none), given again at the next tick when act asks for that, and closed
// when it stays on top unchanged for a second.
enum class Step { kClose, kActed, kAgain };
using Act = std::function<Step(HWND dialog, const std::string& title, int visit)>;
void StartStepper(Act act = nullptr);
void StopStepper();

}  // namespace gallery
