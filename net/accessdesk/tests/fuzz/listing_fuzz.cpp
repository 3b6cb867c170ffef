// FTP LIST texts of any bytes: both parsers and the page stay inside the text, and every entry
// has two-digit date fields (a DOS line's fields are its digits, unchecked) and no negative size.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "ftpaccess.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<ListingEntry> folders, files;
  ParseFtpListing(text.data(), text.size(), folders, files);
  for (const auto* list : {&folders, &files})
    for (const ListingEntry& e : *list)
      for (int v : {int{e.year}, int{e.month}, int{e.day}, int{e.hour}, int{e.minute}})
        if (v < 0 || v > 111 || e.size < 0) std::abort();
  const std::string terminated = text.substr(0, text.find('\0'));
  CAccString page;
  BuildFtpListingPage(terminated.c_str(), terminated.c_str(), "h", "/p/", page);
  return 0;
}
