#include "lwdbbld/builder.h"
#include "win32/windows.h"

int main() {
  // Shown only for commands that show progress and without /s.
  static lwdbbld::DialogProgress dialog;
  lwdbbld::BuilderProgram program;
  program.edition = "LWDBBLDE";
  program.progress = &dialog;
  lwdbbld::BuilderMain(pel::win32::ProgramArguments(), program);
}
