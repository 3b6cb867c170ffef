// Stands in for the outside tutorial player: notes each start in "starts" beside itself, then
// stays a while so that a caller that waited for it would be seen to wait.
#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>

int main() {
  char self[PATH_MAX] = {};
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  std::string folder(self, static_cast<size_t>(n));
  folder = folder.substr(0, folder.rfind('/'));
  { std::ofstream(folder + "/starts", std::ios::app) << "start\n"; }
  sleep(3);
  { std::ofstream(folder + "/starts", std::ios::app) << "end\n"; }
  return 0;
}
