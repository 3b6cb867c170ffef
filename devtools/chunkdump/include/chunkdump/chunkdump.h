// Printing a text filter's chunks for a person, and the options filterdesk reads at load.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "com/com.h"

namespace chunkdump {

// Writes filterdesk's AsText list (replacing it) and its size limit; call before filterdesk
// is loaded. An empty limit leaves it as it is.
void SetFilterOptions(const std::vector<std::string>& asText, const std::string& maxSize);

// Parses "contents", "all" or "set/id" (set: summary, storage, document) into attributes.
bool ParseAttribute(const std::string& text, std::vector<FULLPROPSPEC>* out);

// Init with the flags and attributes, then one line per chunk (id, kind, flags, locale,
// attribute) with its text (control characters, U+2029 and U+0000 escaped) or value, each
// line prefixed by `indent`. With `textOnly` only the texts are written, in Shift-JIS with the
// U+0000 after a CR dropped. Returns the Init or walk failure, else S_OK.
HRESULT Dump(IFilter* filter, ULONG flags, const std::vector<FULLPROPSPEC>& attributes, bool textOnly,
             const std::string& indent, FILE* out);

// "0x80041700" with a name where one is known.
std::string Describe(HRESULT hr);

// A FILETIME as local "yyyy/mm/dd hh:mm:ss".
std::string LocalTime(const FILETIME& time);

}  // namespace chunkdump
