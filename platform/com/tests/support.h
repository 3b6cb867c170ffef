// Small helpers shared by the COM tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "com/com.h"

namespace comtest {

// A fixture below tests/data (the test program is built with its folder).
inline std::string Data(const std::string& name) { return std::string(PEL_TEST_DATA_DIR) + "/" + name; }

// SHA-256 of a byte string, as lower-case hex (to compare with Python's hashlib).
std::string Sha256(const std::vector<uint8_t>& data);

// Reads a whole stream.
std::vector<uint8_t> ReadStream(IStream* s);
std::vector<uint8_t> ReadElement(IStorage* stg, const char16_t* name);
void WriteElement(IStorage* stg, const char16_t* name, const std::vector<uint8_t>& data);

// The listing of a compound file in the form tests/data/olefile_dump.py prints: one line per
// element ("storage\tpath" or "stream\tpath\tsha256"), sorted; control characters as \xNN.
std::vector<std::string> Listing(IStorage* root);

// Runs Python with olefile on a file and returns the lines it wrote (empty when it failed).
std::vector<std::string> OlefileListing(const std::string& file, std::vector<std::string>* metadata = nullptr);

bool HavePythonOlefile();

inline std::u16string W(const char* ascii) { return std::u16string(ascii, ascii + strlen(ascii)); }

}  // namespace comtest
