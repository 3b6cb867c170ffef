// urlpart-probe PROPERTY ADDRESS [--set VALUE]
// Prints the part PROPERTY ("hash", "host", "hostname", "href", "pathname", "port",
// "protocol", "search") of ADDRESS, or with --set the address with that part replaced.
#include <cstdio>
#include <cstring>

#include "pagepane/htmurl.h"

int main(int argc, char** argv) {
  bool set = argc == 5 && std::strcmp(argv[3], "--set") == 0;
  if (argc != 3 && !set) {
    std::fprintf(stderr, "usage: urlpart-probe PROPERTY ADDRESS [--set VALUE]\n");
    return 2;
  }
  const HtmUrlProperty* p = HtmFindUrlProperty(argv[1]);
  if (!p) {
    std::fprintf(stderr, "urlpart-probe: no property \"%s\"\n", argv[1]);
    return 2;
  }
  CString out;
  if (set) {
    p->set(argv[2], argv[4], out);
  } else {
    p->get(argv[2], out);
  }
  std::printf("%s\n", static_cast<LPCSTR>(out));
  return 0;
}
