// rescomp cpm and rescomp cpl: the pattern rules and the pattern lexicon of their readable
// sources.
#pragma once

namespace rescomp {

// rescomp cpm --source FILE --out FILE [--charset NAME] [--swap]
// rescomp cpl --cpm FILE --source FILE --out FILE [--version 0|1] [--charset NAME] [--swap]
int PatternCommand(bool lexicon, int argc, char** argv);

}  // namespace rescomp
