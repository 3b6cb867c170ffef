#include "daemon.h"
#include "notice.h"

int main() {
  boxclock::DialogNotice sink;
  return boxclock::Run(&sink);
}
