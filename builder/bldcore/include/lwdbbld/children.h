// The phases of a relaunched build, update, updateex, manipulate or mbuild: a source phase,
// then one phase per line of the command list it leaves, and the combination of their exit
// codes. Each phase is an argument vector, run as a child builder process, or in this process
// for a silent run (nothing on the screen tells the two apart, and a start per phase is saved).
#pragma once

#include <string>
#include <vector>

#include "lwdbbld/runstate.h"

namespace lwdbbld {

// The source-phase argument vector for a parent's arguments (program first): the command word
// replaced by its source-phase word, then "/T" and the command-list path.
std::vector<std::string> SourcePhaseArguments(const std::vector<std::string>& args, int updateExFlag,
                                              const std::string& commandList);
// The arguments of one command-list line: blank-separated words, a double-quoted part taken
// as it stands (no escapes).
std::vector<std::string> SplitCommandListLine(const std::string& line);

// The variable in which a builder names itself (its process id) to the children it starts.
inline constexpr char kParentBuilderVariable[] = "LWDBBLD_PARENT";
// Whether this process was started by a builder as one of its children: the parent then
// reports the start and end of the whole run.
bool StartedByParentBuilder();
// The builder whose run this phase belongs to, as it marks what it leaves for its next phase:
// this process for a phase run here, else the parent the variable names (empty for none).
std::string ParentBuilderId();

// The child's exit code, or -1 when it could not be started (reported) or an argument holds a
// double quote (refused: it could change the words the child sees).
int RunChildBuilder(RunState& run, const std::vector<std::string>& args);
// Runs one phase's argument vector (program first) in this process as a child builder would,
// answering the exit code that child would end with. Set by the builder's main module.
using PhaseRunner = int (*)(RunState& run, const std::vector<std::string>& args);
void SetPhaseRunner(PhaseRunner runner);
// A phase of a relaunched run: in this process when the run is silent and a runner is set (a
// child would show no dialog of its own), else as a child builder; the exit code either way.
int RunPhase(RunState& run, const std::vector<std::string>& args);
// The characters before the file's last line feed (line feeds not counted), 0 without one, -1
// when it cannot be opened.
long MeasureCommandList(const std::string& path);
// The last child's exit code, -1 on failure, -2 when stopped.
int RelaunchPhases(RunState& run, int updateExFlag);

}  // namespace lwdbbld
