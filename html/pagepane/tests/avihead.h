// The head of an AVI file as the movie tests serve it: RIFF "AVI ", the header list and its
// main header with the frame size (all the AVI player stand-in reads).
#pragma once

#include <cstdint>
#include <string>

namespace {

inline void Le32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

// An AVI file's head: RIFF "AVI ", the header list and its main header of the frame size.
inline std::string AviHead(uint32_t width, uint32_t height) {
  std::string avih(56, '\0');
  for (int i = 0; i < 4; ++i) {
    avih[32 + i] = char((width >> (8 * i)) & 0xFF);
    avih[36 + i] = char((height >> (8 * i)) & 0xFF);
  }
  std::string list = "hdrl";
  list += "avih";
  Le32(list, 56);
  list += avih;
  std::string riff = "AVI LIST";
  Le32(riff, uint32_t(list.size()));
  riff += list;
  std::string file = "RIFF";
  Le32(file, uint32_t(riff.size()));
  return file + riff;
}

}  // namespace
