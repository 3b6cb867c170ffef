// A plug-in host that does not link the engine: loads the engine library by name, finds one of
// the messages the language layer enters in the core's registry, frees the library and ends
// through exit, whose routine frees the listed texts.
// Usage: ovkit_enginehost <library>; exit code 0 when sound.
// ovkit_enginehost <library> errors: the engine's error output in a program without the
// standard streams of its own: loading the engine leaves them unmade; its error stream and a
// trace stream, once asked for, write to standard error.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

namespace {

// The standard error stream's storage, all zero until the standard streams are made.
bool StandardErrorMade() {
  const auto* bytes = static_cast<const unsigned char*>(dlsym(RTLD_DEFAULT, "_ZSt4cerr"));
  if (!bytes) return true;
  for (size_t i = 0; i < sizeof(std::ostream); ++i)
    if (bytes[i]) return true;
  return false;
}

int ErrorOutput(void* engine) {
  if (StandardErrorMade()) return 10;
  auto errors = reinterpret_cast<std::ostream& (*)()>(dlsym(engine, "_ZN6orvane11ErrorStreamEv"));
  auto find = reinterpret_cast<void* (*)(const char*)>(dlsym(engine, "_ZN6orvane6Tracer10FindModuleEPKc"));
  using Stream = std::ostream* (*)(const void*, uint32_t);
  auto stream = reinterpret_cast<Stream>(dlsym(engine, "_ZNK6orvane6Tracer6StreamEj"));
  if (!errors || !find || !stream) return 11;
  void* module = find("STDFSCAN");
  if (!module) return 12;
  std::ostream* trace = stream(module, 2);  // warnings are traced by default
  if (!trace || !StandardErrorMade()) return 13;
  *trace << "a trace line " << 42 << '\n';
  errors() << "an error line " << 7 << '\n';
  return errors().good() && trace->good() ? 0 : 14;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 3 && std::strcmp(argv[2], "errors") == 0)) return 2;
  void* engine = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!engine) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 3;
  }
  if (argc == 3) return ErrorOutput(engine);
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
