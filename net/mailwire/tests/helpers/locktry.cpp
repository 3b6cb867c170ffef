// locktry <mutex name>: exit 0 when the named mutex can be taken at once, 1 when another
// holder has it.
#include "mfc/sync.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  CMutex mutex(FALSE, argv[1]);
  CSingleLock lock(&mutex);
  return lock.Lock(0) ? 0 : 1;
}
