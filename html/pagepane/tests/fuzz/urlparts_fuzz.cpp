// Random addresses and values through every getter and setter of the address parts and the
// host helpers: they stay within their buffers and always end.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pagepane/htmurl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  size_t cut = in.find('\n');
  std::string address = in.substr(0, cut);
  std::string value = cut == std::string::npos ? "" : in.substr(cut + 1);
  for (const HtmUrlProperty* p = HtmUrlProperties(); p->name; ++p) {
    CString out;
    p->get(address.c_str(), out);
    p->set(address.c_str(), value.c_str(), out);
    p->get(static_cast<LPCSTR>(out), out);
  }
  CString host;
  HtmGetUrlHost(address.c_str(), host);
  if (char* joined = HtmJoinHostPath(value.c_str(), "/p", address.c_str())) std::free(joined);
  return 0;
}
