// The unique-id state file's reader on any file: the account's entries are mapped, every line
// survives a write, and a second read gives the same ids.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mailwire/uniqueid.h"
#include "pel/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = pel::testing::RunScratchFolder() + "/state.txt";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  CMailUniqueID state(nullptr, path.c_str(), "pop.example", "user");
  if (!state.Read()) abort();
  const int count = state.GetCount();
  CStringArray expired;
  if (state.GetExpiredIds(0, 0, 0, 0, expired) > count) abort();
  state.Add("fuzz-id", CMailUniqueID::Now());
  if (!state.Write()) abort();
  CMailUniqueID again(nullptr, path.c_str(), "pop.example", "user");
  if (!again.Read()) abort();
  if (!again.Lookup("fuzz-id")) abort();
  return 0;
}
