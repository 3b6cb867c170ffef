// A child for the environment tests: env_child NAME [EXPECTED]. Exits 0 when the Linux
// environment holds NAME with the value EXPECTED (or, without EXPECTED, when NAME is unset),
// 1 when the value differs, 2 when NAME is unset but a value was expected, 3 when set but
// none was expected.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  const char* value = getenv(argv[1]);
  if (argc < 3) return value ? 3 : 0;
  if (!value) return 2;
  if (strcmp(value, argv[2]) != 0) {
    fprintf(stderr, "%s=%s\n", argv[1], value);
    return 1;
  }
  return 0;
}
