// Gopher menus of any bytes: the page is built from the menu alone and carries no markup of it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "accessdesk/accessdesk.h"
#include "ftpaccess.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CAccString page;
  BuildGopherMenuPage(reinterpret_cast<const char*>(data), static_cast<int>(size), page);
  const std::string p(page);
  const std::string head = "<PRE>\n";
  // Between the page's own lines, every '<' opens one of the page's own tags.
  for (size_t at = p.find(head) + head.size(); (at = p.find('<', at)) != std::string::npos; ++at)
    if (p.compare(at, 9, "<IMG SRC=") && p.compare(at, 9, "<A HREF=\"") && p.compare(at, 4, "</A>") &&
        p.compare(at, 6, "</PRE>") && p.compare(at, 7, "</BODY>") && p.compare(at, 7, "</HTML>"))
      std::abort();
  return 0;
}
