#include "lwdbbld/builder.h"
#include "win32/windows.h"

int main() { lwdbbld::BuilderMain(pel::win32::ProgramArguments()); }
