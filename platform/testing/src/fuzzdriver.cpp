// A small mutation driver for LLVMFuzzerTestOneInput targets when libFuzzer is not available
// (g++ builds): it runs every seed, then a fixed number of deterministic mutations of them.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pel/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

uint64_t g_state = 0x9E3779B97F4A7C15ull;

uint64_t Next() {
  g_state ^= g_state << 13;
  g_state ^= g_state >> 7;
  g_state ^= g_state << 17;
  return g_state;
}

size_t Below(size_t n) { return n ? static_cast<size_t>(Next() % n) : 0; }

void LoadSeeds(const std::string& path, std::vector<std::string>& seeds) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(path + "/" + e->d_name);
      closedir(d);
    }
    std::sort(names.begin(), names.end());
    for (const auto& n : names) LoadSeeds(n, seeds);
    return;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  seeds.push_back(s.str());
}

void Mutate(std::string& data, const std::vector<std::string>& seeds) {
  int steps = 1 + static_cast<int>(Below(4));
  for (int i = 0; i < steps; ++i) {
    switch (Below(8)) {
      case 0:  // flip a bit
        if (!data.empty()) data[Below(data.size())] ^= static_cast<char>(1u << Below(8));
        break;
      case 1:  // set a byte to an interesting value
        if (!data.empty()) {
          static const uint8_t values[] = {0, 1, 0x7F, 0x80, 0xFF, 0x81, 0x9F, 0xE0, 0xFC, '\n', '<', '"', '\\'};
          data[Below(data.size())] = static_cast<char>(values[Below(sizeof values)]);
        }
        break;
      case 2:  // random byte
        if (!data.empty()) data[Below(data.size())] = static_cast<char>(Next());
        break;
      case 3:  // erase a range
        if (!data.empty()) {
          size_t at = Below(data.size());
          data.erase(at, 1 + Below(std::min<size_t>(64, data.size() - at)));
        }
        break;
      case 4: {  // insert random bytes
        size_t at = Below(data.size() + 1);
        std::string ins(1 + Below(16), '\0');
        for (char& c : ins) c = static_cast<char>(Next());
        data.insert(at, ins);
        break;
      }
      case 5:  // overwrite a 32-bit word with a boundary value
        if (data.size() >= 4) {
          static const uint32_t words[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF, 0x10000};
          uint32_t w = words[Below(sizeof words / sizeof words[0])];
          memcpy(&data[Below(data.size() - 3)], &w, 4);
        }
        break;
      case 6:  // splice with another seed
        if (!seeds.empty()) {
          const std::string& other = seeds[Below(seeds.size())];
          if (!other.empty()) {
            size_t from = Below(other.size());
            data.insert(Below(data.size() + 1), other.substr(from, 1 + Below(other.size() - from)));
          }
        }
        break;
      case 7:  // duplicate a chunk
        if (!data.empty()) {
          size_t at = Below(data.size());
          std::string chunk = data.substr(at, 1 + Below(std::min<size_t>(32, data.size() - at)));
          data.insert(Below(data.size() + 1), chunk);
        }
        break;
    }
  }
  if (data.size() > (1u << 20)) data.resize(1u << 20);
}

// The input in a block of its own size, as libFuzzer gives it: a string's spare room and its
// terminator would hide a read just past the end from the address checks.
void RunOne(const std::string& input) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[input.size()]);
  if (!input.empty()) memcpy(copy.get(), input.data(), input.size());
  LLVMFuzzerTestOneInput(copy.get(), input.size());
}

int Run(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  long runs = 20000;
  std::vector<std::string> seeds;
  for (int i = 1; i < argc; ++i) {
    if (!strncmp(argv[i], "--runs=", 7))
      runs = atol(argv[i] + 7);
    else if (!strncmp(argv[i], "--seed=", 7))
      g_state = strtoull(argv[i] + 7, nullptr, 0) | 1;
    else
      LoadSeeds(argv[i], seeds);
  }
  if (seeds.empty()) seeds.push_back(std::string());
  for (const auto& s : seeds) RunOne(s);
  for (long i = 0; i < runs; ++i) {
    std::string data = seeds[Below(seeds.size())];
    Mutate(data, seeds);
    RunOne(data);
  }
  printf("fuzz: %zu seeds, %ld mutated runs, no failure\n", seeds.size(), runs);
  return 0;
}

}  // namespace

// Targets write their files under the run's own temporary folder, which must be empty at the end.
int main(int argc, char** argv) {
  return pel::testing::RunInFreshFolders([&] { return Run(argc, argv); });
}
