// The digest front against the published vectors, the APOP example of RFC 1939 and the
// export table of the deliverable.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "mailwire/digest.h"
#include "win32/exports.h"
#include "win32/library.h"

#include <dlfcn.h>
#include <set>

namespace {

struct Vector {
  const char* kind;
  const char* text;
  const char* hex;
};

TEST(Digest, PublishedVectors) {
  const std::string million(1000000, 'a');
  const Vector vectors[] = {
      {"md2", "", "8350e5a3e24c153df2275c9f80692773"},
      {"md2", "abc", "da853b0d3f88d99b30283a69e6ded6bb"},
      {"md2", "abcdefghijklmnopqrstuvwxyz", "4e8ddff3650292ab5a4108c3aa47940b"},
      {"md2", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "d5976f79d83d3a0dc9806c3c66f3efd8"},
      {"md5", "", "d41d8cd98f00b204e9800998ecf8427e"},
      {"md5", "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"md5", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {"sha1", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"sha1", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"sha1", million.c_str(), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {"sha0", "abc", "0164b8a914cd2a5e74c4f7ff082c4d97f1edf880"},
      {"sha0", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "d2516ee1acfa5baf33dfc1c471e438449ef134c8"},
  };
  CMessageDigest digest;
  for (const Vector& v : vectors) {
    std::string kind = v.kind;
    CString hex, raw;
    BOOL ok = kind == "md2"    ? digest.MD2String(v.text, hex)
              : kind == "md5"  ? digest.MD5String(v.text, hex)
              : kind == "sha1" ? digest.SHA1String(v.text, hex)
                               : digest.SHAString(v.text, hex);
    EXPECT_TRUE(ok);
    EXPECT_EQ(hex.str(), v.hex) << kind << " of " << std::string(v.text).substr(0, 40);
    BOOL rawOk = kind == "md2"    ? digest.MD2(v.text, raw)
                 : kind == "md5"  ? digest.MD5(v.text, raw)
                 : kind == "sha1" ? digest.SHA1(v.text, raw)
                                  : digest.SHA(v.text, raw);
    EXPECT_TRUE(rawOk);
    EXPECT_EQ(raw.GetLength() * 2, hex.GetLength());
    EXPECT_EQ(digest.ToHexString(raw).str(), v.hex);
  }
}

TEST(Digest, LengthsAroundThePaddingBoundaries) {
  // Each length from 0 to 130 bytes, including bytes of 0x80 and above, against nettle-hash.
  if (std::system("command -v nettle-hash >/dev/null 2>&1") != 0) GTEST_SKIP() << "nettle-bin is not installed";
  CMessageDigest digest;
  std::string data;
  for (int n = 0; n <= 130; ++n) {
    data.assign(static_cast<size_t>(n), '\0');
    for (int i = 0; i < n; ++i) data[static_cast<size_t>(i)] = static_cast<char>((i * 37 + n) & 0xFF);
    std::string path = ::testing::TempDir() + "/digest-input";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    for (const char* algorithm : {"md2", "md5", "sha1"}) {
      std::string command = std::string("nettle-hash --raw -a ") + algorithm + " < " + path + " | od -An -tx1 | tr -d ' \\n'";
      FILE* p = popen(command.c_str(), "r");
      ASSERT_NE(p, nullptr);
      char buffer[128] = {};
      size_t got = std::fread(buffer, 1, sizeof buffer - 1, p);
      pclose(p);
      std::string expected(buffer, got);
      CString hex;
      CString in{std::string_view(data)};
      std::string a = algorithm;
      if (a == "md2") digest.MD2String(in, hex);
      else if (a == "md5") digest.MD5String(in, hex);
      else digest.SHA1String(in, hex);
      EXPECT_EQ(hex.str(), expected) << algorithm << " of " << n << " bytes";
    }
    std::remove(path.c_str());
  }
}

TEST(Digest, UnknownKindWritesNothing) {
  CMessageDigest digest;
  unsigned char out[64];
  std::fill(std::begin(out), std::end(out), 0xAB);
  int length = 7;
  EXPECT_EQ(digest.Digest(6, out, length, reinterpret_cast<const unsigned char*>("abc"), 3), -1);
  EXPECT_EQ(length, 7);
  for (unsigned char c : out) EXPECT_EQ(c, 0xAB);
  EXPECT_EQ(digest.Digest(5, out, length, reinterpret_cast<const unsigned char*>("abc"), 3), 0);
  EXPECT_EQ(length, 16);
}

TEST(Digest, ApopDigestsTheStampAndThePassword) {
  CMessageDigest digest;
  struct Case {
    const char* greeting;
    const char* expected;  // MD5 of what must be digested
  } cases[] = {
      // RFC 1939's example.
      {"+OK POP3 server ready <1896.697170952@dbc.mtview.ca.us>", "c4c9334bac560ecc979e58001b3e22fb"},
      {"+OK POP3 server ready <1896.697170952@dbc.mtview.ca.us> and more text", "c4c9334bac560ecc979e58001b3e22fb"},
      {"+OK <a> then <1896.697170952@dbc.mtview.ca.us>\r\n", "c4c9334bac560ecc979e58001b3e22fb"},
  };
  for (const Case& c : cases) {
    CString hex;
    EXPECT_TRUE(digest.DigestString(c.greeting, "tanstaaf", hex));
    EXPECT_EQ(hex.str(), c.expected) << c.greeting;
  }
  // Without brackets the whole trimmed greeting is the stamp.
  CString hex, plain;
  EXPECT_TRUE(digest.DigestString("  +OK ready  ", "pw", hex));
  EXPECT_TRUE(digest.MD5String("+OK readypw", plain));
  EXPECT_EQ(hex.str(), plain.str());
}

TEST(Digest, ProbePrintsTheDigests) {
  struct Case {
    std::string args, out;
  } cases[] = {
      {"md5 abc", "900150983cd24fb0d6963f7d28e17f72\n"},
      {"md2 abc", "da853b0d3f88d99b30283a69e6ded6bb\n"},
      {"sha1 abc", "a9993e364706816aba3e25717850c26c9cd0d89d\n"},
      {"sha0 abc", "0164b8a914cd2a5e74c4f7ff082c4d97f1edf880\n"},
      {"apop '<1896.697170952@dbc.mtview.ca.us>' tanstaaf", "c4c9334bac560ecc979e58001b3e22fb\n"},
  };
  for (const Case& c : cases) {
    std::string command = std::string(PEL_BIN_DIR) + "/mailwire-probe " + c.args;
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buffer[256] = {};
    size_t got = std::fread(buffer, 1, sizeof buffer - 1, p);
    EXPECT_EQ(pclose(p), 0) << c.args;
    EXPECT_EQ(std::string(buffer, got), c.out) << c.args;
  }
}

TEST(Digest, ExportTableBindsTheOrdinals) {
  HMODULE lib = LoadLibraryA("mailwire.DLL");
  ASSERT_NE(lib, nullptr);
  for (WORD ordinal : {8, 48, 280, 844, 845, 846, 847, 1012, 1013, 1014, 1015, 223, 222, 848, 638})
    EXPECT_NE(GetProcAddress(lib, MAKEINTRESOURCEA(ordinal)), nullptr) << ordinal;
  // Construct through ordinal 8, digest through 847, destroy through 48.
  alignas(CMessageDigest) unsigned char storage[sizeof(CMessageDigest)];
  auto ctor = reinterpret_cast<void (*)(void*)>(GetProcAddress(lib, MAKEINTRESOURCEA(8)));
  auto md5 = reinterpret_cast<BOOL (*)(void*, const CString&, CString&)>(GetProcAddress(lib, MAKEINTRESOURCEA(847)));
  auto dtor = reinterpret_cast<void (*)(void*)>(GetProcAddress(lib, MAKEINTRESOURCEA(48)));
  ctor(storage);
  CString hex;
  EXPECT_TRUE(md5(storage, "abc", hex));
  EXPECT_EQ(hex.str(), "900150983cd24fb0d6963f7d28e17f72");
  dtor(storage);
  FreeLibrary(lib);
}

TEST(Digest, OneTableWithEachOrdinalOnce) {
  void* so = dlopen((std::string(PEL_BIN_DIR) + "/libmailwire.so").c_str(), RTLD_NOW);
  ASSERT_NE(so, nullptr) << dlerror();
  auto table = reinterpret_cast<PelExportTableProc>(dlsym(so, PEL_EXPORT_TABLE_SYMBOL));
  ASSERT_NE(table, nullptr);
  size_t count = 0;
  const PelExportEntry* entries = table(&count);
  std::set<WORD> ordinals;
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(entries[i].name, nullptr) << "mailwire exports by ordinal only";
    EXPECT_NE(entries[i].proc, nullptr);
    EXPECT_TRUE(ordinals.insert(entries[i].ordinal).second) << "ordinal " << entries[i].ordinal << " twice";
  }
  // A sample of each class's fixed ordinals.
  for (WORD o : {5, 6, 8, 45, 46, 48, 236, 237, 261, 574, 605, 820, 857, 939, 1109, 1192, 1193, 1194, 1195, 1199,
                 1200, 1209, 1210})
    EXPECT_EQ(ordinals.count(o), 1u) << o;
  dlclose(so);
}

}  // namespace

namespace {

std::string Hex(const uint8_t* d, int n) {
  std::string out;
  char b[3];
  for (int i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", d[i]);
    out += b;
  }
  return out;
}

// The piecewise and one-call interfaces agree, for every cut of a message over a block edge.
TEST(Digest, PiecesGiveTheOneCallDigestAndEmptyIsTheEmptyMessage) {
  using namespace pel::mailwire;
  std::string message;
  for (int i = 0; i < 150; ++i) message += static_cast<char>('a' + i % 26);
  struct Algorithm {
    void (*update)(ShaContext*, const void*, size_t);
    void (*final)(uint8_t*, ShaContext*);
    uint8_t* (*one)(const void*, size_t, uint8_t*);
    const char* empty;
  } algorithms[] = {
      {ShaUpdate, ShaFinal, ShaDigest, "f96cea198ad1dd5617ac084a3d92c6107708c0ef"},
      {Sha1Update, Sha1Final, Sha1Digest, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
  };
  for (const Algorithm& a : algorithms) {
    uint8_t whole[20];
    a.one(message.data(), message.size(), whole);
    for (size_t cut : {size_t{0}, size_t{1}, size_t{55}, size_t{56}, size_t{63}, size_t{64}, size_t{65}, size_t{149}}) {
      ShaContext c;
      ShaInit(&c);
      a.update(&c, message.data(), cut);
      a.update(&c, message.data() + cut, 0);
      a.update(&c, message.data() + cut, message.size() - cut);
      uint8_t pieces[20];
      a.final(pieces, &c);
      EXPECT_EQ(Hex(pieces, 20), Hex(whole, 20)) << cut;
    }
    EXPECT_EQ(Hex(a.one("", 0, nullptr), 20), a.empty);  // into the static buffer
  }
  uint8_t out[20];
  int length = 0;
  EXPECT_EQ(ShaDigestForFront(out, &length, "abc", 3), 0);
  EXPECT_EQ(length, 20);
  EXPECT_EQ(Hex(out, 20), "0164b8a914cd2a5e74c4f7ff082c4d97f1edf880");
  EXPECT_EQ(Sha1DigestForFront(out, nullptr, "abc", 3), 0);
  EXPECT_EQ(Hex(out, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(DigestMD2(out, &length, "abc", 3), 0);
  EXPECT_EQ(length, 16);
  EXPECT_EQ(Hex(out, 16), "da853b0d3f88d99b30283a69e6ded6bb");
  EXPECT_EQ(DigestMD5(out, &length, "", 0), 0);
  EXPECT_EQ(Hex(out, 16), "d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace
