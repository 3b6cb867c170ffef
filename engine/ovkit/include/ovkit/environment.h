// The program environment: program variables from the command line, the shell, the registry,
// preference files and compiled-in defaults, in that order of precedence.
#pragma once

#include <cstdint>

#include "ovkit/api.h"
#include "ovkit/symbol.h"

namespace orvane {

class Lexor;

enum VarState : int32_t { Unset = 0, Default = 1, FromPreferences = 2, Final = 3 };

// Where a variable's value came from, for listings that show it.
enum VarSource : int32_t {
  kNoSource = 0,
  kSourceDeclaration = 1,
  kSourceSetValue = 2,
  kSourceCommandLine = 3,
  kSourceShell = 4,
  kSourceRegistry = 5,
  kSourcePreferences = 6,
  kSourceFlagDefault = 7,  // a flag that no source set reads as false
};

struct VarData {
  int32_t isFlag;
  int32_t state;
  Symbol value;
  int32_t source = kNoSource;
};

struct EnvWord {
  const char* word;
  int32_t value;
};

// All operations are static. Lookups give 0 for success and 1 for failure.
class ORV_API Environment {
 public:
  static int Initialize();
  static void SetProgramName(const char* name);
  static const char* GetProgramName();

  static void AddArgument(const char* name, const char* defaultText);
  static void AddArgument(const char* name, char letter, const char* defaultText);
  static void AddFlag(const char* name, char letter, int defaultValue);
  static void SetValue(const char* name, const char* value);

  static int GetRawValue(const CFSymbol& name, Symbol* value);
  static int LookupValue(const char* name, const char** value);
  // Read as the C library's atol and atof read in the "C" locale, whatever the process's
  // locale is.
  static int LookupValue(const char* name, int32_t* value);
  static int LookupValue(const char* name, double* value);
  static int LookupValue(const char* name, const EnvWord* words, int32_t* value);
  static int LookupFlag(const char* name);
  static int ParseBoolean(const char* text, int32_t* value);

  static void AddCallback(void (*routine)());
  static void RunCallbacks();
  static void ParseCommandLine(int* argc, char*** argv, int report, int runCallbacks);

  static void ReadPrefFiles();
  static void ReadPrefFile(const char* path);

  static void AddVariable(const char* name, char letter, const char* defaultText, int isFlag);
  static bool FindShortName(char letter, CFSymbol* name);

  // The record of a declared variable, or null (no lookup of any source).
  static VarData* FindVarDataMaybe(const CFSymbol& name);
  // A text naming where the variable's value came from ("command line", "shell",
  // "registry", "preference file", "default", "none").
  static const char* ValueSource(const char* name);

  // Nesting of #include in preference files stops at this depth.
  static constexpr int kMaxIncludeDepth = 16;

  // "ProgramName": a command-line word that sets the program name.
  static CFSymbol ProgramNameSymbol;
};

}  // namespace orvane
