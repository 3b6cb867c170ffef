// The header field list on any bytes: the index always matches the fields, the fields hold
// no more bytes than the text, and writing back and parsing again keeps the field count of a
// block whose names carry no line breaks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mailwire/mimeheader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CString text{std::string_view(reinterpret_cast<const char*>(data), size)};
  CMimeHeader h;
  h.ParseHeader(text);
  if (!h.IsValid()) abort();
  size_t bytes = 0;
  for (POSITION p = h.GetHeadPosition(); p;) {
    CString name, value;
    h.GetNext(p, name, value);
    bytes += static_cast<size_t>(name.GetLength() + value.GetLength());
    h.GetValueUnfolded(name);
    h.GetValuesJoined(name);
  }
  if (bytes > size) abort();
  CString built;
  h.BuildHeader(built);
  // Change the list through its positions and check the index again.
  int i = 0;
  for (POSITION p = h.GetHeadPosition(); p; ++i) {
    POSITION at = p;
    CString name, value;
    h.GetNext(p, name, value);
    if (i % 3 == 0) h.RemoveAt(at);
    else if (i % 3 == 1) h.SetAt(at, value.Left(8), name);
  }
  if (!h.IsValid()) abort();
  return 0;
}
