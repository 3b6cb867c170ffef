// boxsundry: the data-path and dictionary-version service. The search program finds its
// databases through the DataPath line of its preference file (one per language); these
// functions add and remove box data roots there and tell whether a box was built with the
// current morphological dictionary. Results are 0 or a code 0xFF00..0xFF08.
#pragma once

#include <cstdint>
#include <string>

#include "com/guid.h"
#include "win32/windows.h"

#define BOXSUNDRY_API extern "C" PEL_EXPORT

enum : WORD {
  kSundryNoDatabase = 0xFF00,     // no database; for DeleteDataPath: the database list is missing
  kSundryNoDataFolder = 0xFF01,   // the language data folder (or, GetDicVersion, the dictionary)
  kSundryNoPrefName = 0xFF02,     // the preference file's path is not registered
  kSundryPrefFile = 0xFF03,       // the preference file cannot be opened or written
  kSundryNoDataPath = 0xFF04,     // the preference file has no DataPath line
  kSundryTooLong = 0xFF05,        // the folder does not fit into the DataPath line
  kSundryInUse = 0xFF06,          // the language data folder, or a root of several databases
  kSundryNoMemory = 0xFF07,
  kSundryOldDictionary = 0xFF08,  // built with a dictionary whose version is not 5
};

BOXSUNDRY_API WORD GetDicVersion(const char* folder);
BOXSUNDRY_API WORD CanAddDataPath(const char* folder, int language);
BOXSUNDRY_API WORD AddDataPath(const char* folder, int language);
BOXSUNDRY_API WORD DeleteDataPath(const char* folder, int language);

// ProgID "PL.HFMISCWRAP.1" of the automation class CHFMiscWrap.
DEFINE_GUID(CLSID_HFMiscWrap, 0xFEDE3D24, 0x90D3, 0x11D2, 0x91, 0x3D, 0x00, 0x80, 0x5F, 0x1D, 0x38, 0x01);

namespace boxsundry {

PEL_EXPORT bool IsDataBase(const char* folder);
// The DataPath value (quotes included), or an empty string on any failure.
PEL_EXPORT std::string ReadDataPath(int language);
// A folder in the line's form: "/" separators, a trail byte "\" doubled.
PEL_EXPORT std::string Converted(const char* folder);

}  // namespace boxsundry
