// argvdump ARGS...: writes its arguments, one a line, into the file $MAILWIRE_ARGV_OUT (under
// a temporary name first, so a reader never sees half of them).
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* out = std::getenv("MAILWIRE_ARGV_OUT");
  if (!out || !*out) return 2;
  std::string temporary = std::string(out) + ".part";
  FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return 1;
  for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
  std::fclose(f);
  return std::rename(temporary.c_str(), out) == 0 ? 0 : 1;
}
