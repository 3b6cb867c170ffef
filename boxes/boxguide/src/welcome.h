// What the welcome pages leave for their host, and the start of the tutorial player.
#pragma once

namespace boxguide {

// "Display" under ...\LWHF\1.0\USER\Tutorial: 1 to show the welcome pages next time.
bool WriteTutorialDisplay(int show);
// "Execute" = 1 under ...\LWHF\1.0\USER\Wizard: the user asked for the interactive creation.
bool WriteWizardExecute();
// Whether the setup recorded the tutorial player as installed (value "10807" non-zero).
bool TutorialPlayerInstalled();
// Starts "tutorialplayer.EXE" of the setup folder LWHFPLAYER, without a shell and without
// waiting; false when the folder is not set or the program cannot be started.
bool LaunchTutorialPlayer();

}  // namespace boxguide
