// Export tables of the project's shared libraries. A library that clients bind by ordinal or
// by a decorated name carries one table (name as its contract gives it, ordinal, function);
// GetProcAddress resolves names and ordinals through it.
#pragma once

#include "win32/types.h"

struct PelExportEntry {
  const char* name;  // may be null for an ordinal-only export
  WORD ordinal;      // 0 for a name-only export
  void (*proc)();
};

#define PEL_EXPORT_TABLE_SYMBOL "PelExportTable"

// Defines the table of the library it is used in:
//   PEL_EXPORT_TABLE({"Morph_Open", 1, PEL_EXPORT_FN(Morph_Open)}, ...)
#define PEL_EXPORT_FN(f) reinterpret_cast<void (*)()>(&f)
#define PEL_EXPORT_TABLE(...)                                                         \
  extern "C" PEL_EXPORT const PelExportEntry* PelExportTable(size_t* count) {         \
    static const PelExportEntry table[] = {__VA_ARGS__};                              \
    *count = sizeof(table) / sizeof(table[0]);                                        \
    return table;                                                                     \
  }

typedef const PelExportEntry* (*PelExportTableProc)(size_t* count);
