// A second program built from the cipher unit: opens a user/password blob pair given in hex
// and prints what it holds, so a test can show that blobs travel between programs.
#include <cstdio>
#include <string>
#include <vector>

#include "credcipher/credcipher.h"

static bool FromHex(const char* text, std::vector<uint8_t>* out) {
  std::string s(text);
  if (s.size() % 2) return false;
  for (size_t i = 0; i < s.size(); i += 2) {
    unsigned v;
    if (std::sscanf(s.c_str() + i, "%2x", &v) != 1) return false;
    out->push_back(static_cast<uint8_t>(v));
  }
  return true;
}

int main(int argc, char** argv) {
  std::vector<uint8_t> user, pass;
  if (argc != 3 || !FromHex(argv[1], &user) || !FromHex(argv[2], &pass) ||
      user.size() < credcipher::kUserBlobSize || pass.size() < credcipher::kPasswordBlobSize) {
    std::fprintf(stderr, "usage: opener USERHEX PASSWORDHEX\n");
    return 2;
  }
  char name[32], password[17];
  uint32_t number;
  if (!credcipher::OpenCredentialPair(user.data(), pass.data(), name, password, &number)) {
    std::fprintf(stderr, "the blobs do not open\n");
    return 1;
  }
  std::printf("%s\n%s\n%u\n", name, password, number);
  return 0;
}
