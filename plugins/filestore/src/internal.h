// filestore's process-wide parts: settings, the bound filterdesk, the log, share connections
// and the guarded opening of documents.
#pragma once

#include <string>
#include <vector>

#include "com/com.h"
#include "filestore/filestore.h"

namespace filestore {

struct Settings {
  DWORD executeWaitMs = 500;
  DWORD netTrialCount = 1;
  std::vector<DWORD> netErrors;  // at most 10
  bool log = false;
  std::string logFile;
};
const Settings& ProcessSettings();

pel::com::ServerModule& Module();

// filterdesk's LoadIFilter, loaded on first use; E_FAIL at once after a failed load.
HRESULT LoadIFilter(LPCOLESTR path, IFilter** filter);

// One line of the log when it is on: the date and time, `first`, `number` as "%10u",
// `second`, and `third` and `fourth` when given.
void WriteStorageLog(const char* first, unsigned number, const char* second, const char* third, const char* fourth);

// Connects the share of a UNC path. Local paths need none (S_OK). Shares cannot be reached
// here: the attempts fail with ERROR_NO_NET_OR_BAD_PATH, logged after the last one, and the
// result is STORAGE_E_NET_PATH. `root` receives the connected share root (never, here).
HRESULT ConnectSourceShare(const std::string& path, const char* user, const char* password, std::string* root);

// Opens a document or folder with the desktop's opener, for the verb "open" (or none). Programs,
// scripts and anything that could run instead of open are refused with E_ACCESSDENIED.
HRESULT OpenDocument(const std::string& path, const char16_t* verb);

// The result code of a Win32 file error.
HRESULT FileError(DWORD error);

}  // namespace filestore
