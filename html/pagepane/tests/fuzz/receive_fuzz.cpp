// The receiver's reading of a command's shared text that another process wrote: any bytes in
// the mapping give a bounded argument and a reply, never a read past the mapping.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pagekit/genshared.h"
#include "pagepane/htmviewers.h"
#include "win32/sync.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HANDLE event = CreateEventA(nullptr, FALSE, FALSE, "_plCmdEvent1");
  CGenSharedString shared("_plCmdParam1", kHtmCommandTextMax);
  const size_t n = size < kHtmCommandTextMax + 4 ? size : kHtmCommandTextMax + 4;
  if (n) shared.Write(0, data, static_cast<unsigned long>(n));
  std::string argument;
  const std::string reply(size % 7, 'r');
  if (HtmReceiveCommand(1, &argument, &reply) && argument.size() > kHtmCommandTextMax) std::abort();
  (void)event;
  return 0;
}
