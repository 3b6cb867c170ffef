// bench_xbmdecode ROUNDS FILE...: the XBM measure of bench_pagepane_images in a program that
// links only the platform layer, so that a process a file pays for xbmdecode and not for the
// control's libraries (bench/compare's per-file row beside xbmtopbm).
#include <cstdio>
#include <cstdlib>

#include "xbm.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_xbmdecode ROUNDS FILE...\n");
    return 2;
  }
  return Xbm(std::atoi(argv[1]), argc - 2, argv + 2);
}
