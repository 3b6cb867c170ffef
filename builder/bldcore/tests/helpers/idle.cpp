// A peer that waits to be ended by another process (it gives up after a minute).
#include <unistd.h>

int main() {
  for (int i = 0; i < 600; ++i) usleep(100000);
  return 7;
}
