// Test stand-in for metaseek: records its arguments and its UI file (with the file's mode) in
// the folder named by WSFAKE_DIR, then copies WSFAKE_DIR/canned.csv to the "-o" file of the UI
// file. With WSFAKE_DIR/sleep present it waits half a minute first, to be stopped.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {
std::string Linux(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

int main(int argc, char** argv) {
  const char* dir = std::getenv("WSFAKE_DIR");
  if (!dir) return 3;
  const std::string folder = dir;
  std::string args;
  for (int i = 0; i < argc; ++i) args.append(argv[i]).append("\n");
  std::string ui = argc >= 3 ? Linux(argv[2]) : std::string();
  struct stat st {};
  std::string text = Slurp(ui);
  {
    std::ofstream(folder + "/ui") << text;
    std::ofstream(folder + "/mode") << std::oct << (stat(ui.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0);
    std::ofstream(folder + "/pid") << getpid();
    std::ofstream(folder + "/argv.tmp") << args;
    std::rename((folder + "/argv.tmp").c_str(), (folder + "/argv").c_str());
  }
  if (access((folder + "/sleep").c_str(), F_OK) == 0) sleep(30);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("-o ", 0) == 0 && access((folder + "/canned.csv").c_str(), F_OK) == 0)
      std::ofstream(Linux(line.substr(3)), std::ios::binary) << Slurp(folder + "/canned.csv");
  return 0;
}
