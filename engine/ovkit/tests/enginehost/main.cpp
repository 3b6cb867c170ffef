// A plug-in host that does not link the engine: loads the engine library by name, finds one of
// the messages the language layer enters in the core's registry, frees the library and ends
// through exit, whose routine frees the listed texts.
// Usage: ovkit_enginehost <library>; exit code 0 when sound.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  void* engine = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!engine) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 3;
  }
  using Find = const void* (*)(uint32_t);
  auto find = reinterpret_cast<Find>(dlsym(engine, "_ZN6orvane15MessageRegistry4FindEj"));
  if (!find) return 4;
  const void* language = find(3019);
  if (!language) return 5;
  dlclose(engine);
  // Still mapped: the registry and the entry found before are the same.
  void* again = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!again || find(3019) != language) return 6;
  dlclose(again);
  std::exit(0);
}
