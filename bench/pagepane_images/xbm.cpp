// Decodes X bitmaps through xbmdecode, loaded by name as the control loads it: the measure
// shared by bench_pagepane_images and the lean per-file program bench_xbmdecode.
#include "xbm.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "win32/globalmem.h"
#include "win32/library.h"
#include "win32/owned.h"
#include "gfcdecoder/gfcblock.h"

double Seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int Xbm(int rounds, int count, char** files) {
  // Declared ahead of the procedure pointers and released on return, so they stay valid for every
  // call below.
  const pel::win32::UniqueLibrary library(LoadLibraryA("xbmdecode.DLL"));
  HMODULE m = library.get();
  auto construct = m ? reinterpret_cast<GFCConstructBlockProc>(GetProcAddress(m, "GFCConstructXbm")) : nullptr;
  auto convert = m ? reinterpret_cast<GFCConvertBlockProc>(GetProcAddress(m, "GFCConvertXbm")) : nullptr;
  auto destruct = m ? reinterpret_cast<GFCDestructBlockProc>(GetProcAddress(m, "GFCDestructXbm")) : nullptr;
  if (!construct || !convert || !destruct) {
    std::fprintf(stderr, "xbmdecode not found\n");
    return 1;
  }
  // The files are read before the clock starts, so disk time is not in the figure.
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) texts.push_back(ReadFile(files[i]));
  int decoded = 0;
  const double start = Seconds();
  for (int r = 0; r < rounds; ++r)
    for (const std::string& t : texts) {
      void* ctx = construct(0);
      // Zeroed for each file, so a status of 1 left by one file is not counted for the next.
      GFCConvertBlock block{};
      // A 70000-byte file goes in as pieces of 32767, 32767 and 4466 bytes. An empty text never
      // reaches convert and keeps status 0.
      for (size_t at = 0; at < t.size(); at += 32767) {
        block.length = int32_t(std::min<size_t>(32767, t.size() - at));
        block.data = t.data() + at;
        convert(ctx, &block, 0);
        // The exchange clears the handle in the block before the next piece, and picture frees the
        // bitmap at the closing brace.
        if (block.status == 1) {
          const pel::win32::UniqueGlobal picture(std::exchange(block.bitmap, nullptr));  // decoded, not kept
        }
      }
      // Counted in each round: two good files over three rounds give 6.
      decoded += block.status == 1;
      destruct(ctx);
    }
  std::printf("xbm files %d rounds %d decoded %d seconds %.6f\n", count, rounds, decoded, Seconds() - start);
  return 0;
}

