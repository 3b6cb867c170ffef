// rescomp core: the core lexicon of a language from the word lists that the system dictionary
// is compiled from, so that every word the analyser can give has an entry.
#pragma once

namespace rescomp {

int CoreLexiconCommand(int argc, char** argv);

}  // namespace rescomp
