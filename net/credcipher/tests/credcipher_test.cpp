#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "credcipher/blocks.h"
#include "credcipher/credcipher.h"
#include "pel/testing.h"
#include "vectors.h"

using namespace credcipher;
using Bytes = std::vector<uint8_t>;

namespace {

const uint8_t kKey8[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

Bytes SealBuffer(const std::vector<uint16_t>& methods, const Bytes& key, const Bytes& plain, int parity = 2) {
  Bytes out(plain.size() + 40);
  uint32_t n = static_cast<uint32_t>(out.size());
  EXPECT_EQ(1, CryptProcessBuffer(0, static_cast<int>(methods.size()), methods.data(), parity, key.data(),
                                  static_cast<int>(key.size()), plain.data(), static_cast<uint32_t>(plain.size()),
                                  out.data(), &n));
  out.resize(n);
  return out;
}

bool OpenBuffer(const std::vector<uint16_t>& methods, const Bytes& key, const Bytes& sealed, Bytes* plain,
                int parity = 2) {
  plain->assign(sealed.size(), 0);
  uint32_t n = static_cast<uint32_t>(plain->size());
  int ok = CryptProcessBuffer(1, static_cast<int>(methods.size()), methods.data(), parity, key.data(),
                              static_cast<int>(key.size()), sealed.data(), static_cast<uint32_t>(sealed.size()),
                              plain->data(), &n);
  if (ok) plain->resize(n);
  return ok != 0;
}

std::string Hex(const uint8_t* p, size_t n) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

Bytes Iota(size_t n, uint8_t start = 0) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(start + i * 7);
  return b;
}

const Bytes kShortKey = {1, 2, 3, 4, 5, 6, 7, 8, 9};
const std::string kPlain = "Pellucrane!";

}  // namespace

TEST(FealBlock, KeyScheduleAndEightRoundsGiveThePublishedFeal8Values) {
  FealSchedule s;
  FealKeySchedule(kKey8, &s);
  const uint16_t published[16] = {0xDF3B, 0xCA36, 0xF17C, 0x1AEC, 0x45A5, 0xB9C7, 0x26EB, 0xAD25,
                                  0x8B2A, 0xECB7, 0xAC50, 0x9D4C, 0x22CD, 0x479B, 0xA8D5, 0x0CB5};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(published[i], s.k[i]) << "K" << i;
  uint8_t zero[8] = {}, out[8], back[8];
  FealBlock(s, 8, false, zero, out);
  EXPECT_EQ(Hex(kFeal8, 8), Hex(out, 8));
  FealBlock(s, 8, true, out, back);
  EXPECT_EQ(Hex(zero, 8), Hex(back, 8));
  // The cipher's 16 rounds give another answer, the one computed apart.
  FealBlock(s, 16, false, zero, out);
  EXPECT_EQ(Hex(kFeal16, 8), Hex(out, 8));
  FealBlock(s, 16, true, out, back);
  EXPECT_EQ(Hex(zero, 8), Hex(back, 8));
}

TEST(DesBlock, StandardModeMatchesOpensslAndTheOwnFormDiffers) {
  const uint8_t block[8] = {0x4E, 0x6F, 0x77, 0x20, 0x69, 0x73, 0x20, 0x74};
  // FIPS 46 worked example (key 133457799BBCDFF1, block 0123456789ABCDEF).
  const uint8_t fipsKey[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
  const uint8_t fipsIn[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  DesSchedule s;
  uint8_t out[8], back[8];
  DesKeySchedule(fipsKey, true, &s);
  DesBlock(s, true, false, fipsIn, out);
  EXPECT_EQ("85E813540F0AB405", Hex(out, 8));

  DesKeySchedule(kKey8, false, &s);
  DesBlock(s, false, false, block, out);
  EXPECT_EQ(Hex(kDesTable, 8), Hex(out, 8));
  DesBlock(s, false, true, out, back);
  EXPECT_EQ(Hex(block, 8), Hex(back, 8));

  // openssl's DES (legacy provider) on a few keys and blocks, standard mode must agree.
  pel::testing::ScratchDir dir("des");
  std::string input;
  for (int i = 0; i < 4; ++i) input.append(reinterpret_cast<const char*>(block), 8), input.back() = char(i);
  pel::testing::RunOptions opt;
  opt.input = input;
  opt.feedInput = true;
  for (const char* keyHex : {"0123456789ABCDEF", "133457799BBCDFF1", "FEDCBA9876543210"}) {
    pel::testing::ProgramRun run = pel::testing::RunCaptured(
        {"/usr/bin/openssl", "enc", "-des-ecb", "-provider", "legacy", "-provider", "default", "-nopad", "-K",
         keyHex},
        dir.path(), opt);
    if (run.code == -1 || run.code == 127) GTEST_SKIP() << "openssl is not installed (scripts/setup)";
    ASSERT_EQ(0, run.code) << "openssl -des-ecb with the legacy provider: " << run.err;
    ASSERT_EQ(input.size(), run.out.size());
    uint8_t key[8];
    for (int i = 0; i < 8; ++i) key[i] = static_cast<uint8_t>(std::stoi(std::string(keyHex + 2 * i, 2), nullptr, 16));
    DesKeySchedule(key, true, &s);
    for (size_t off = 0; off < input.size(); off += 8) {
      DesBlock(s, true, false, reinterpret_cast<const uint8_t*>(input.data() + off), out);
      EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(run.out.data() + off), 8), Hex(out, 8)) << keyHex;
      // the own form gives other ciphertexts for the same key and block
      DesSchedule own;
      DesKeySchedule(key, false, &own);
      DesBlock(own, false, false, reinterpret_cast<const uint8_t*>(input.data() + off), back);
      EXPECT_NE(Hex(out, 8), Hex(back, 8));
    }
  }
}

TEST(CryptProcessBuffer, OpensTheIndependentlySealedVectorOfEveryLayer) {
  for (const LayerVector& v : kLayerVectors) {
    Bytes plain;
    ASSERT_TRUE(OpenBuffer({v.code}, kShortKey, v.sealed, &plain)) << "layer " << v.code;
    EXPECT_EQ(kPlain, std::string(plain.begin(), plain.end())) << "layer " << v.code;
  }
}

TEST(CryptProcessBuffer, RoundTripsEveryLayerAndLengthWithTheRightSealedLength) {
  const std::vector<std::vector<uint16_t>> lists = {
      {1}, {2}, {4}, {8}, {16}, {32}, {64}, {128},
      {1, 8, 16, 32},                                  // keeps the length
      {1, 128, 4, 4, 4, 4, 4, 4, 4, 4, 64},            // the header cascade
      {1, 4, 4, 4, 4, 4, 4, 4, 4, 64, 128},            // the key-string cascade
      {32, 2, 4, 2, 4, 2, 4, 2, 4, 2, 4, 2, 4, 2, 4, 16},  // 16 layers, slices wrap
  };
  for (const auto& list : lists) {
    bool block = false;
    for (uint16_t c : list) block |= c == 2 || c == 4 || c == 64 || c == 128;
    for (size_t len : {0, 1, 7, 8, 9, 64}) {
      for (const Bytes& key : {kShortKey, Bytes{0x5A}, Iota(64, 3)}) {
        Bytes plain = Iota(len, 11), back;
        Bytes sealed = SealBuffer(list, key, plain);
        size_t body = block ? (len + 7) / 8 * 8 : len;
        EXPECT_EQ(24 + body, sealed.size());
        EXPECT_EQ(24 + body, CryptSealedSize(static_cast<int>(list.size()), list.data(), static_cast<uint32_t>(len)));
        ASSERT_TRUE(OpenBuffer(list, key, sealed, &back)) << "list of " << list.size() << " layers, length " << len;
        EXPECT_EQ(plain, back);
      }
    }
  }
  for (int parity : {0, 1, 2}) {
    Bytes plain = Iota(20), back;
    ASSERT_TRUE(OpenBuffer({4, 64}, kShortKey, SealBuffer({4, 64}, kShortKey, plain, parity), &back, parity));
    EXPECT_EQ(plain, back);
  }
}

TEST(CryptProcessBuffer, DamagedOrForeignEnvelopesAreRefused) {
  const LayerVector& v = kLayerVectors[2];  // layer 4
  Bytes plain;
  for (size_t i = 0; i < v.sealed.size(); ++i) {
    Bytes bad = v.sealed;
    bad[i] ^= 0x01;
    EXPECT_FALSE(OpenBuffer({4}, kShortKey, bad, &plain)) << "bit flipped in byte " << i;
  }
  for (size_t cut : {size_t(0), size_t(16), size_t(23), v.sealed.size() - 8, v.sealed.size() - 1}) {
    Bytes bad(v.sealed.begin(), v.sealed.begin() + static_cast<long>(cut));
    EXPECT_FALSE(OpenBuffer({4}, kShortKey, bad, &plain)) << "cut to " << cut;
  }
  // A tail of zeros (blobs stored zero-filled to a larger size) is ignored; any other tail is not.
  Bytes longer = v.sealed;
  longer.resize(longer.size() + 216);
  ASSERT_TRUE(OpenBuffer({4}, kShortKey, longer, &plain));
  EXPECT_EQ(kPlain, std::string(plain.begin(), plain.end()));
  longer.back() = 1;
  EXPECT_FALSE(OpenBuffer({4}, kShortKey, longer, &plain));
  EXPECT_FALSE(OpenBuffer({4}, Bytes{9, 9, 9}, v.sealed, &plain));  // another key
  EXPECT_FALSE(OpenBuffer({2}, kShortKey, v.sealed, &plain));       // another layer

  // Too small an output: sealing tells the size and writes nothing, opening fails.
  uint16_t list[] = {4};
  uint8_t out[64];
  std::memset(out, 0xEE, sizeof out);
  uint32_t n = 30;
  EXPECT_EQ(0, CryptProcessBuffer(0, 1, list, 2, kShortKey.data(), 9,
                                  reinterpret_cast<const uint8_t*>(kPlain.data()), 11, out, &n));
  EXPECT_EQ(40u, n);
  EXPECT_EQ(0xEE, out[0]);
  n = 10;
  EXPECT_EQ(0, CryptProcessBuffer(1, 1, list, 2, kShortKey.data(), 9, v.sealed.data(),
                                  static_cast<uint32_t>(v.sealed.size()), out, &n));
}

TEST(CryptProcessBuffer, InvalidArgumentsFailBeforeWriting) {
  struct Case {
    int count;
    std::vector<uint16_t> methods;
    int parity, keyLength;
  };
  const Case cases[] = {
      {0, {1}, 2, 9},  {17, std::vector<uint16_t>(17, 1), 2, 9}, {1, {3}, 2, 9}, {2, {1, 256}, 2, 9},
      {1, {1}, 3, 9},  {1, {1}, -1, 9}, {1, {1}, 2, 0}, {1, {1}, 2, 65},
  };
  Bytes key = Iota(65);
  for (const Case& c : cases) {
    uint8_t out[64];
    std::memset(out, 0xEE, sizeof out);
    uint32_t n = sizeof out;
    EXPECT_EQ(0, CryptProcessBuffer(0, c.count, c.methods.data(), c.parity, key.data(), c.keyLength,
                                    reinterpret_cast<const uint8_t*>("abc"), 3, out, &n));
    EXPECT_EQ(0xEE, out[0]);
  }
  uint8_t out[64];
  uint32_t n = sizeof out;
  EXPECT_EQ(0, CryptProcessWithKeyString(0, "123456789", reinterpret_cast<const uint8_t*>("abc"), 3, out, &n));
  ASSERT_EQ(1, CryptProcessWithKeyString(0, "12345678", reinterpret_cast<const uint8_t*>("abc"), 3, out, &n));
  uint32_t size = 0;
  ASSERT_EQ(1, CryptKeyStringSealedSize(3, &size));
  EXPECT_EQ(32u, size);
  EXPECT_EQ(32u, n);
  uint8_t back[8];
  uint32_t m = sizeof back;
  ASSERT_EQ(1, CryptProcessWithKeyString(1, "12345678", out, n, back, &m));
  EXPECT_EQ("abc", std::string(reinterpret_cast<char*>(back), m));
}

TEST(CredentialPair, OpensTheIndependentlySealedPairAndItsOwnSeals) {
  char user[32], pass[17];
  uint32_t number = 0;
  ASSERT_EQ(1, OpenCredentialPair(kUserBlob, kPasswordBlob, user, pass, &number));
  EXPECT_STREQ("alice", user);
  EXPECT_STREQ("s3cret", pass);
  EXPECT_EQ(42u, number);

  const struct {
    std::string user, pass;
    uint32_t number;
  } cases[] = {{"", "", 0}, {std::string(31, 'u'), std::string(16, 'p'), 4294967295u}, {"\x83\x65\x83\x58", "p w", 7}};
  for (const auto& c : cases) {
    uint8_t ub[96], pb[88];
    ASSERT_EQ(1, SealCredentialPair(c.user.c_str(), c.pass.c_str(), c.number, ub, pb));
    EXPECT_EQ(0, std::memcmp(ub + 56, pb + 48, 40)) << "one sealed number in both blobs";
    ASSERT_EQ(1, OpenCredentialPair(ub, pb, user, pass, &number));
    EXPECT_EQ(c.user, user);
    EXPECT_EQ(c.pass, pass);
    EXPECT_EQ(c.number, number);
    // Readers that store the blobs zero-filled to 256 bytes open them the same.
    uint8_t wide_u[256] = {}, wide_p[256] = {};
    std::memcpy(wide_u, ub, 96);
    std::memcpy(wide_p, pb, 88);
    EXPECT_EQ(1, OpenCredentialPair(wide_u, wide_p, user, pass, &number));
  }
}

TEST(CredentialPair, RefusesOverlongTextsForeignHalvesAndDamage) {
  uint8_t ub[96], pb[88], ub2[96], pb2[88];
  std::memset(ub, 0xEE, sizeof ub);
  EXPECT_EQ(0, SealCredentialPair(std::string(32, 'u').c_str(), "x", 1, ub, pb));
  EXPECT_EQ(0, SealCredentialPair("x", std::string(17, 'p').c_str(), 1, ub, pb));
  EXPECT_EQ(0xEE, ub[0]);

  ASSERT_EQ(1, SealCredentialPair("alice", "s3cret", 42, ub, pb));
  // Salt and filler come from the kernel's random source: two seals never look alike.
  ASSERT_EQ(1, SealCredentialPair("alice", "s3cret", 42, ub2, pb2));
  EXPECT_NE(Hex(ub, 96), Hex(ub2, 96));
  ASSERT_EQ(1, SealCredentialPair("alice", "s3cret", 43, ub2, pb2));
  char user[32], pass[17];
  uint32_t number;
  EXPECT_EQ(0, OpenCredentialPair(ub, pb2, user, pass, &number)) << "halves of two pairs";
  EXPECT_EQ(0, OpenCredentialPair(pb, ub, user, pass, &number)) << "blobs swapped";
  EXPECT_EQ(1, OpenCredentialFirst(ub, user, &number));
  EXPECT_EQ(42u, number);
  EXPECT_EQ(1, OpenCredentialSecond(pb2, pass, &number));
  EXPECT_EQ(43u, number);
  for (size_t i = 0; i < 96; i += 5) {
    uint8_t bad[96];
    std::memcpy(bad, kUserBlob, 96);
    bad[i] ^= 0x80;
    EXPECT_EQ(0, OpenCredentialPair(bad, kPasswordBlob, user, pass, &number)) << "byte " << i;
  }
}

TEST(CipherTool, SealedPairOpensInASecondProgram) {
  pel::testing::ScratchDir dir("tool");
  pel::testing::ProgramRun seal =
      pel::testing::RunCaptured({pel::testing::BinPath("cipher-tool"), "seal", "alice", "s3cret", "42"}, dir.path());
  ASSERT_EQ(0, seal.code) << seal.err;
  size_t nl = seal.out.find('\n');
  ASSERT_NE(std::string::npos, nl);
  std::string user = seal.out.substr(0, nl), pass = seal.out.substr(nl + 1);
  if (!pass.empty() && pass.back() == '\n') pass.pop_back();
  EXPECT_EQ(96u * 2, user.size());
  EXPECT_EQ(88u * 2, pass.size());
  pel::testing::ProgramRun open =
      pel::testing::RunCaptured({pel::testing::BinPath("credcipher_opener"), user, pass}, dir.path());
  ASSERT_EQ(0, open.code) << open.err;
  EXPECT_EQ("alice\ns3cret\n42\n", open.out);

  // The tool itself never shows the password.
  pel::testing::ProgramRun shown =
      pel::testing::RunCaptured({pel::testing::BinPath("cipher-tool"), "open", user, pass}, dir.path());
  ASSERT_EQ(0, shown.code) << shown.err;
  EXPECT_EQ(std::string::npos, shown.out.find("s3cret"));
  EXPECT_NE(std::string::npos, shown.out.find("user alice"));
  std::string damaged = user;
  damaged[10] = damaged[10] == '0' ? '1' : '0';
  pel::testing::ProgramRun bad =
      pel::testing::RunCaptured({pel::testing::BinPath("cipher-tool"), "open", damaged, pass}, dir.path());
  EXPECT_EQ(1, bad.code);
  EXPECT_NE(std::string::npos, bad.err.find("do not open"));

  // The password may come from standard input instead of the command line.
  pel::testing::RunOptions in;
  in.input = "s3cret\n";
  in.feedInput = true;
  pel::testing::ProgramRun piped = pel::testing::RunCaptured(
      {pel::testing::BinPath("cipher-tool"), "seal", "bob", "-", "7"}, dir.path(), in);
  ASSERT_EQ(0, piped.code) << piped.err;
  nl = piped.out.find('\n');
  pel::testing::ProgramRun open2 = pel::testing::RunCaptured(
      {pel::testing::BinPath("credcipher_opener"), piped.out.substr(0, nl), piped.out.substr(nl + 1, 176)}, dir.path());
  EXPECT_EQ("bob\ns3cret\n7\n", open2.out);
}
