// Base64, quoted-printable and uuencode: the edge cases of the forms, and round trips both
// ways against coreutils' base64, qprint and sharutils' uuencode/uudecode on random buffers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "mailwire/codec.h"
#include "tools.h"

namespace {

CString Bytes(std::string_view v) { return CString(v); }

std::string Encode(const char* kind, const std::string& in, bool decode = false) {
  CCodec codec;
  CString out;
  CString s = Bytes(in);
  std::string k = kind;
  if (k == "b64") decode ? codec.DecodeBase64(s, out) : codec.EncodeBase64(s, out);
  if (k == "qp") decode ? codec.DecodeQuotedPrintable(s, out) : codec.EncodeQuotedPrintable(s, out);
  if (k == "uu") decode ? codec.DecodeUU(s, out) : codec.EncodeUU(s, out);
  return out.str();
}


bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

std::string Random(std::mt19937& random, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(random() & 0xFF);
  return s;
}

TEST(Codec, Base64Forms) {
  EXPECT_EQ(Encode("b64", "A"), "QQ==");
  EXPECT_EQ(Encode("b64", "AB"), "QUI=");
  EXPECT_EQ(Encode("b64", "ABC"), "QUJD");
  EXPECT_EQ(Encode("b64", ""), "");
  EXPECT_EQ(Encode("b64", "QUJD", true), "ABC");
  EXPECT_EQ(Encode("b64", "QQ==", true), "A");
  EXPECT_EQ(Encode("b64", "QU\r\nJD", true), "ABC");  // the string front drops the line ends
  unsigned char out[16] = {};
  EXPECT_EQ(Base64DecodeBuffer("QUJD\nQUJD", out, 0), 3);  // the buffer function stops at LF
  EXPECT_EQ(Encode("b64", "QU*JD!", true), "ABC");
  EXPECT_EQ(Encode("b64", "QUJ", true), "");  // a cut group is dropped
  // Whole groups go four at a time; padding, stray bytes, breaks and a NUL take the careful
  // walk, wherever they fall against the groups.
  const struct {
    std::string in, out;
  } decoded[] = {
      {"QUJDQUJD", "ABCABC"},
      {"QQ==QUJD", "A"},  // padding ends the text
      {"QUI=QUJD", "AB"},
      {"QUJDQU\r\nJD", "ABCABC"},
      {"QUJD\r\nQUJD\r\n", "ABCABC"},
      {"QUJDQ*UJDQUJD", "ABCABCABC"},
      {"QUJD=QUJD", "ABC"},
      {std::string("QUJD\0QUJD", 9), "ABC"},  // a NUL ends the text
      {"\r\n\r\nQUJD", "ABC"},
  };
  for (const auto& c : decoded) EXPECT_EQ(Encode("b64", c.in, true), c.out) << c.in;
  EXPECT_EQ(Base64DecodeBuffer("QUJDQUJD\nQUJD", out, 0), 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), "ABCABC");
}

TEST(Codec, QuotedPrintableForms) {
  std::string line74(74, 'x'), line75(75, 'x');
  EXPECT_EQ(Encode("qp", line74), line74);
  EXPECT_EQ(Encode("qp", line75), line74 + "=\r\nx");
  EXPECT_EQ(Encode("qp", "a=b c\r\n"), "a=3Db=20c=0D=0A");
  EXPECT_EQ(Encode("qp", "a=\r\nb", true), "ab");
  EXPECT_EQ(Encode("qp", "x =\r\n", true), "x");
  EXPECT_EQ(Encode("qp", "ab=4", true), "ab");
  EXPECT_EQ(Encode("qp", "a=  \r\nb=3d=ZZc", true), "ab=c");
  EXPECT_EQ(Encode("qp", "a =20", true), "a  ");
  EXPECT_EQ(QuotedPrintableDecodeBuffer("abc", nullptr, 4), 0);
  // Every output line of any input stays within 75 characters.
  std::mt19937 random(1);
  for (int round = 0; round < 50; ++round) {
    std::string encoded = Encode("qp", Random(random, random() % 400));
    size_t start = 0;
    for (size_t end; (end = encoded.find("\r\n", start)) != std::string::npos; start = end + 2)
      EXPECT_LE(end - start, 75u);
    EXPECT_LE(encoded.size() - start, 75u);
  }
}

TEST(Codec, UuencodeForms) {
  std::string in(45, 'a');
  std::string encoded = Encode("uu", in);
  EXPECT_EQ(encoded.substr(0, 1), "M");
  EXPECT_EQ(encoded.find("\r\n"), 61u);
  EXPECT_EQ(encoded.substr(63), "`\r\n");
  EXPECT_EQ(Encode("uu", ""), "`\r\n");
  EXPECT_EQ(Encode("uu", encoded, true), in);
  // The decoder writes exactly the line's count, never the rest of its last group.
  unsigned char out[8];
  std::memset(out, 0xEE, sizeof out);
  EXPECT_EQ(UUDecodeLine("!80``", out, 0), 1);
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(out[1], 0xEE);
  EXPECT_EQ(out[2], 0xEE);
  // A line claiming more bytes than the text holds stays within the output.
  EXPECT_EQ(Encode("uu", "M\r\nM\r\nM", true).size(), 7u);
  EXPECT_EQ(UUDecodeLine("", out, 0), 0);
}

TEST(Codec, RoundTripsWithTheRealTools) {
  std::mt19937 random(99);
  bool qprint = Have("qprint"), sharutils = Have("uuencode") && Have("uudecode");
  for (int round = 0; round < 12; ++round) {
    std::string data = Random(random, round == 0 ? 0 : random() % 5000);
    // Base64: ours decoded by coreutils, coreutils' (76-column lines) decoded by ours.
    EXPECT_EQ(Pipe("base64 -d", Encode("b64", data)), data);
    EXPECT_EQ(Encode("b64", Pipe("base64", data), true), data);
    if (qprint) {
      EXPECT_EQ(Pipe("qprint -d", Encode("qp", data)), data);
      EXPECT_EQ(Encode("qp", Pipe("qprint -e -b", data), true), data);
    }
    if (sharutils) {
      // Ours between the begin and end lines the message writer adds.
      std::string wrapped = "begin 644 f\n" + Encode("uu", data) + "end\n";
      EXPECT_EQ(Pipe("uudecode -o /dev/stdout", wrapped), data);
      std::string theirs = Pipe("uuencode f", data);
      size_t body = theirs.find('\n') + 1, end = theirs.rfind("end");
      EXPECT_EQ(Encode("uu", theirs.substr(body, end - body), true), data);
    }
  }
  if (!qprint || !sharutils) GTEST_SKIP() << "qprint or sharutils is not installed (scripts/packages/mailwire.txt)";
}

TEST(Codec, ProbeCodesAsTheLibraryDoes) {
  std::string probe = std::string(PEL_BIN_DIR) + "/mailwire-probe ";
  std::mt19937 random(3);
  std::string data = Random(random, 1000);
  for (const char* kind : {"b64", "qp", "uu"}) {
    std::string encoded = Pipe(probe + kind, data);
    EXPECT_EQ(encoded, Encode(kind, data)) << kind;
    EXPECT_EQ(Pipe(probe + kind + " -d", encoded), data) << kind;
  }
}

}  // namespace
