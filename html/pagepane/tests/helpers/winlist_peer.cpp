// Another process's view of a shared window array: prints each entry as six hex fields.
#include <cstdio>

#include "pagekit/genshared.h"
#include "pagepane/htmctrlmodule.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  CGenSharedArray array(1000, sizeof(HtmWindowEntry), argv[1]);
  array.Lock();
  for (unsigned long i = 0; i < array.GetSize(); ++i) {
    HtmWindowEntry e{};
    if (!array.GetAt(i, reinterpret_cast<unsigned char*>(&e))) continue;
    std::printf("%x %x %x %x %x %x\n", e.window, e.reserved, static_cast<unsigned>(e.frameId),
                static_cast<unsigned>(e.parentId), static_cast<unsigned>(e.windowId), static_cast<unsigned>(e.openerId));
  }
  array.Unlock();
  return 0;
}
