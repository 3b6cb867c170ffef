// The options of the policy layer: program variables that the engine reads directly, and
// that a program may set before it builds its policy. Every policy declares them, so the
// command line, shell variables, the registry and preference files set them whether or not
// the program lists them.
#pragma once

#include <cstdint>

#include "ovkit/api.h"

namespace orvane {

class ProgramOption;

struct ORV_API PolicyOptions {
  // Caching options.
  static int32_t CachingPageSize;        // "CachingPageSize", 8192: page bytes of the shared cache and new files
  static int32_t CacheSize;              // "CacheSize", 512: least entries of the shared page cache (at least 32)
  static int32_t LogDirectoryCacheSize;  // "LogDirectoryCacheSize", 32
  static int32_t SubdocsCacheSize;       // "SubdocsCacheSize", 16
  static int32_t TermsCacheSize;         // "TermsCacheSize", 4
  // "CacheMemory", 64: megabytes the shared page cache may hold where CacheSize gives fewer
  // (held to a sixteenth of the machine's memory; 0: CacheSize alone).
  static int32_t CacheMemory;
  // Program options.
  static const char* DataPath;       // "DataPath", ".": the directories that hold databases
  static const char* FrequencyFile;  // "FrequencyFile", ""
  static const char* SourceFile;     // "SourceFile", -i, "source"
  static const char* SourceDir;      // "SourceDir", -I, "."
  static const char* OutputRoot;     // "OutputRoot", -o, "source": root name of a database's files
  static const char* OutputDir;      // "OutputDir", -O, ".": the database directory
  static int32_t EncryptStrings;     // "EncryptStrings", false
  static int32_t CallbackTerms;      // "CallbackTerms", 10000
  static int32_t CallbackSubdocs;    // "CallbackSubdocs", 1000
  static int32_t CallbackPostings;   // "CallbackPostings", 10000
  static const char* BindingFile;    // "BindingFile", "ovbind"

  // Entries of the shared page cache: CacheSize (at least 32), or as many as CacheMemory holds.
  static int32_t SharedCacheEntries();

  // Null-ended option lists, for a program's usage text and value listing.
  static ProgramOption* const* ProgramOptions();
  static ProgramOption* const* CachingOptions();
};

}  // namespace orvane
