#include "lwdbbld/builder.h"
#include "win32/windows.h"

int main() {
  lwdbbld::BuilderProgram program;
  program.edition = "LWDBBLDE";
  lwdbbld::BuilderMain(pel::win32::ProgramArguments(), program);
}
