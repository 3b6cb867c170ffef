// Holds a file open without sharing, as a running build holds its lock: holdfile FILE READY STOP.
// Writes READY once the file is held and lets it go when STOP appears (or after a minute).
#include <cstdio>

#include "win32/windows.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  HANDLE h = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 3;
  if (FILE* ready = std::fopen(argv[2], "w")) std::fclose(ready);
  for (int i = 0; i < 3000 && GetFileAttributesA(argv[3]) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(20);
  CloseHandle(h);
  return 0;
}
