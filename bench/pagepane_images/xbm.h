#pragma once

#include <string>

// The monotonic clock in seconds, and a whole file's bytes (empty when it cannot be read).
double Seconds();
std::string ReadFile(const char* path);

// Decodes every file `rounds` times through xbmdecode and prints
// "xbm files N rounds R decoded D seconds S"; 1 when xbmdecode cannot be loaded.
int Xbm(int rounds, int count, char** files);
