// A library loaded at run time by the tests: bound by name, by ordinal and by a decorated name.
#include "win32/exports.h"
#include "win32/lasterror.h"

extern "C" {

#ifndef PEL_TESTLIB_OFFSET
#define PEL_TESTLIB_OFFSET 0
#endif
PEL_EXPORT int TestAdd(int a, int b) { return a + b + PEL_TESTLIB_OFFSET; }

// Exported, but not in the table: found by its symbol name.
PEL_EXPORT int TestTwice(int a) { return 2 * a; }

}  // extern "C"

namespace {

int TestMultiply(int a, int b) { return a * b; }
int OrdinalOnly() { return 99; }

// Keeps a reference to a symbol of a library this one depends on.
DWORD (*const g_dependency)() = &GetLastError;

}  // namespace

PEL_EXPORT_TABLE({"TestAdd", 1, PEL_EXPORT_FN(TestAdd)}, {"_TestMultiply@8", 7, PEL_EXPORT_FN(TestMultiply)},
                 {nullptr, 9, PEL_EXPORT_FN(OrdinalOnly)})

extern "C" PEL_EXPORT DWORD TestDependency() { return g_dependency(); }
