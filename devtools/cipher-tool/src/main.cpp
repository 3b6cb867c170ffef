// cipher-tool: the credential cipher from the command line.
//   seal USER PASSWORD NUMBER          user blob (96 bytes) and password blob (88) in hex;
//                                      PASSWORD "-" reads it from the first line of stdin
//   open USERHEX PASSWORDHEX           the user name and number (the password is not shown)
//   buffer seal|open METHODS PARITY KEYHEX DATAHEX   one cipher call; METHODS like 1,4,4
//   des KEYHEX BLOCKHEX [standard] [decipher]        one DES-table block
//   feal KEYHEX BLOCKHEX [ROUNDS] [decipher]         one FEAL block (1..16 rounds, 16 by default)
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "credcipher/blocks.h"
#include "credcipher/credcipher.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool FromHex(const std::string& s, Bytes* out) {
  out->clear();
  if (s.size() % 2) return false;
  for (size_t i = 0; i < s.size(); i += 2) {
    char* end;
    std::string pair = s.substr(i, 2);
    unsigned long v = std::strtoul(pair.c_str(), &end, 16);
    if (*end || pair.size() != 2) return false;
    out->push_back(static_cast<uint8_t>(v));
  }
  return true;
}

void PrintHex(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) std::printf("%02X", p[i]);
  std::printf("\n");
}

int Usage() {
  std::fprintf(stderr,
               "usage: cipher-tool seal USER PASSWORD NUMBER\n"
               "       cipher-tool open USERHEX PASSWORDHEX\n"
               "       cipher-tool buffer seal|open METHODS PARITY KEYHEX DATAHEX\n"
               "       cipher-tool des KEYHEX BLOCKHEX [standard] [decipher]\n"
               "       cipher-tool feal KEYHEX BLOCKHEX [ROUNDS] [decipher]\n");
  return 2;
}

bool ParseNumber(const char* s, unsigned long max, unsigned long* out) {
  char* end;
  errno = 0;
  unsigned long v = std::strtoul(s, &end, 10);
  if (!*s || *end || errno || v > max || s[0] == '-') return false;
  *out = v;
  return true;
}

int Seal(int argc, char** argv) {
  unsigned long number;
  if (argc != 5 || !ParseNumber(argv[4], 0xFFFFFFFFul, &number)) return Usage();
  // A password on the command line shows in the process list; "-" keeps it off.
  char line[64] = {};
  const char* password = argv[3];
  if (std::strcmp(password, "-") == 0) {
    if (!std::fgets(line, sizeof line, stdin)) return Usage();
    line[std::strcspn(line, "\r\n")] = 0;
    password = line;
  }
  uint8_t user[credcipher::kUserBlobSize], pass[credcipher::kPasswordBlobSize];
  int sealed = credcipher::SealCredentialPair(argv[2], password, static_cast<uint32_t>(number), user, pass);
  explicit_bzero(line, sizeof line);
  if (!sealed) {
    std::fprintf(stderr, "cipher-tool: user names take at most 31 bytes, passwords 16\n");
    return 1;
  }
  PrintHex(user, sizeof user);
  PrintHex(pass, sizeof pass);
  return 0;
}

int Open(int argc, char** argv) {
  Bytes user, pass;
  if (argc != 4 || !FromHex(argv[2], &user) || !FromHex(argv[3], &pass)) return Usage();
  if (user.size() < credcipher::kUserBlobSize || pass.size() < credcipher::kPasswordBlobSize) {
    std::fprintf(stderr, "cipher-tool: the blobs take 96 and 88 bytes\n");
    return 1;
  }
  char name[32], password[17];
  uint32_t number;
  if (!credcipher::OpenCredentialPair(user.data(), pass.data(), name, password, &number)) {
    std::fprintf(stderr, "cipher-tool: the blobs do not open (damaged, or not one pair)\n");
    return 1;
  }
  std::printf("user %s\nnumber %u\npassword of %zu bytes\n", name, number, std::strlen(password));
  explicit_bzero(password, sizeof password);
  return 0;
}

int Buffer(int argc, char** argv) {
  if (argc != 7) return Usage();
  int mode = std::strcmp(argv[2], "seal") == 0 ? 0 : std::strcmp(argv[2], "open") == 0 ? 1 : -1;
  std::vector<uint16_t> methods;
  for (char* p = argv[3]; *p;) {
    char* end;
    long v = std::strtol(p, &end, 10);
    if (end == p) return Usage();
    methods.push_back(static_cast<uint16_t>(v));
    p = *end == ',' ? end + 1 : end;
    if (*end && *end != ',') return Usage();
  }
  unsigned long parity;
  Bytes key, data;
  if (mode < 0 || methods.empty() || !ParseNumber(argv[4], 2, &parity) || !FromHex(argv[5], &key) ||
      !FromHex(argv[6], &data)) {
    return Usage();
  }
  Bytes out(data.size() + 64);
  uint32_t n = static_cast<uint32_t>(out.size());
  if (!credcipher::CryptProcessBuffer(mode, static_cast<int>(methods.size()), methods.data(), static_cast<int>(parity),
                                      key.data(), static_cast<int>(key.size()), data.data(),
                                      static_cast<uint32_t>(data.size()), out.data(), &n)) {
    std::fprintf(stderr, "cipher-tool: the cipher refused the call\n");
    return 1;
  }
  PrintHex(out.data(), n);
  return 0;
}

int Block(int argc, char** argv, bool des) {
  Bytes key, block;
  if (argc < 4 || !FromHex(argv[2], &key) || !FromHex(argv[3], &block) || key.size() != 8 || block.size() != 8) {
    return Usage();
  }
  bool standard = false, decipher = false;
  unsigned long rounds = 16;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "decipher") == 0) {
      decipher = true;
    } else if (des && std::strcmp(argv[i], "standard") == 0) {
      standard = true;
    } else if (!des && ParseNumber(argv[i], 16, &rounds) && rounds > 0) {
    } else {
      return Usage();
    }
  }
  uint8_t out[8];
  if (des) {
    credcipher::DesSchedule s;
    credcipher::DesKeySchedule(key.data(), standard, &s);
    credcipher::DesBlock(s, standard, decipher, block.data(), out);
  } else {
    credcipher::FealSchedule s;
    credcipher::FealKeySchedule(key.data(), &s);
    credcipher::FealBlock(s, static_cast<int>(rounds), decipher, block.data(), out);
  }
  PrintHex(out, 8);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  if (cmd == "seal") return Seal(argc, argv);
  if (cmd == "open") return Open(argc, argv);
  if (cmd == "buffer") return Buffer(argc, argv);
  if (cmd == "des") return Block(argc, argv, true);
  if (cmd == "feal") return Block(argc, argv, false);
  return Usage();
}
