// Mark files from users, by the first byte: a binary archive, a line list or an Internet
// shortcut in a favourites folder. Lengths and counts come from the file: nothing is read past
// it, nesting is bounded, and loading ends in a result.
#include <cstdint>
#include <string>

#include "mfc/ui_hooks.h"
#include "pel/testdata.h"
#include "pel/testing.h"
#include "trailbook/trailbook.h"
#include "win32/file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  pel::mfc::SetMessageBoxHandler([](LPCSTR, UINT) { return 1; });
  const std::string& dir = pel::testing::RunScratchFolder();
  static const char* const names[] = {"/in.pkm", "/in.mrk", "/fav/in.url"};
  const std::string path = dir + names[data[0] % 3];
  if (data[0] % 3 == 2) CreateDirectoryA((dir + "/fav").c_str(), nullptr);
  pel::testing::WriteFuzzFile(path, data, size);
  CMarkFile marks;
  marks.Load(data[0] % 3 == 2 ? (dir + "/fav").c_str() : path.c_str());
  return 0;
}
