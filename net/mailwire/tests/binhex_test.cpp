// BinHex: the run-length and 6-bit stages as the format fixes them, the older hexadecimal
// form, and round trips both ways with macutils' hexbin and binhex.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "mailwire/binhex.h"
#include "mailwire/nodeparser.h"
#include "tools.h"
#include "win32/library.h"

namespace {

// The bytes under the 6-bit layer of a 4.0 text (the run-length stream as written).
std::string Unpack(const std::string& text) {
  const std::string alphabet = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
  std::string out;
  unsigned bits = 0;
  int held = 0;
  for (size_t i = text.find(':') + 1; i < text.size() && text[i] != ':'; ++i) {
    size_t v = alphabet.find(text[i]);
    if (v == std::string::npos) continue;
    bits = bits << 6 | static_cast<unsigned>(v);
    held += 6;
    if (held >= 8) {
      out += static_cast<char>(bits >> (held - 8) & 0xFF);
      held -= 8;
    }
  }
  return out;
}

std::string Encoded(const std::string& data, const char* name = "f.bin") {
  CString out;
  EXPECT_TRUE(BinHexEncode(name, CString(std::string_view(data)), CString(), out));
  return out.str();
}

TEST(BinHex, RunsLiteralMarkersAndLines) {
  std::string text = Encoded(std::string(300, 'A'));
  std::string stream = Unpack(text);
  // Header (1 + 5 name + 1 + 10 + 8 + 2 CRC) then the data fork's runs.
  EXPECT_NE(stream.find(std::string("A\x90\xff" "A\x90\x2d", 6)), std::string::npos);
  CString name, data, resource;
  ASSERT_TRUE(BinHexDecode(CString(std::string_view(text)), name, data, resource));
  EXPECT_EQ(data.str(), std::string(300, 'A'));
  EXPECT_EQ(name.str(), "f.bin");

  std::string marker("x\x90y", 3);
  text = Encoded(marker);
  EXPECT_NE(Unpack(text).find(std::string("x\x90\x00y", 4)), std::string::npos);
  ASSERT_TRUE(BinHexDecode(CString(std::string_view(text)), name, data, resource));
  EXPECT_EQ(data.str(), marker);

  // Every full line is 64 characters and the text is framed as the format wants.
  std::mt19937 random(5);
  std::string big(4000, '\0');
  for (char& c : big) c = static_cast<char>(random());
  text = Encoded(big, "/some/where/my_file.txt");
  EXPECT_EQ(text.rfind("(This file must be converted with BinHex 4.0)\r\n:", 0), 0u);
  size_t lineAt = text.find("\r\n") + 2, next;
  while ((next = text.find("\r\n", lineAt)) != std::string::npos && next + 2 < text.size()) {
    if (text.find("\r\n", next + 2) != std::string::npos) {
      EXPECT_EQ(next - lineAt, 64u);
    }
    lineAt = next + 2;
  }
  ASSERT_TRUE(BinHexDecode(CString(std::string_view(text)), name, data, resource));
  EXPECT_EQ(name.str(), "my file.txt");  // underscores read as blanks
  EXPECT_EQ(data.str(), big);

  CString none;
  EXPECT_FALSE(BinHexEncode("x", CString(), CString(), none));
  EXPECT_TRUE(none.IsEmpty());
}

TEST(BinHex, BrokenTextsAndTheOlderForm) {
  CString name, data, resource;
  std::string good = Encoded("hello");
  EXPECT_FALSE(BinHexDecode(CString(std::string_view(good.substr(good.find(':')))), name, data, resource));
  std::string flipped = good;
  flipped[flipped.size() - 6] = flipped[flipped.size() - 6] == 'A' ? 'B' : 'A';  // a fork CRC no longer matches
  EXPECT_FALSE(BinHexDecode(CString(std::string_view(flipped)), name, data, resource));
  std::string cut = good.substr(0, good.size() / 2);
  EXPECT_FALSE(BinHexDecode(CString(std::string_view(cut)), name, data, resource));

  std::string plain = "(This file must be converted with BinHex)\n#TEXTttxt$0000\n***DATA\n414243\n***END\n***CHECKSUM:C6\n";
  ASSERT_TRUE(BinHexDecode(CString(std::string_view(plain)), name, data, resource));
  EXPECT_EQ(data.str(), "ABC");
  plain.replace(plain.find("C6"), 2, "C7");
  EXPECT_FALSE(BinHexDecode(CString(std::string_view(plain)), name, data, resource));

  CBinHexFile file;
  EXPECT_TRUE(file.Decode(CString(std::string_view(good))));
  EXPECT_EQ(file.GetCount(), 1);
  EXPECT_EQ(file.GetAt(0).str(), "hello");
  EXPECT_FALSE(file.Decode("no banner"));
  EXPECT_EQ(file.GetCount(), 0);
  EXPECT_EQ(CountBinHexBlocks(CString(std::string_view(good))), 1);
}

TEST(BinHex, ExportTableBindsTheOrdinals) {
  HMODULE lib = LoadLibraryA("mailwire.DLL");
  ASSERT_NE(lib, nullptr);
  for (WORD ordinal : {1202, 1206, 299, 330, 3, 43, 965, 295, 489, 557, 727, 452, 633, 4, 44, 230, 997, 231, 232,
                       294, 469, 252, 804, 805, 1077, 372, 342, 382, 390, 821})
    EXPECT_NE(GetProcAddress(lib, MAKEINTRESOURCEA(ordinal)), nullptr) << ordinal;
  auto encode = reinterpret_cast<BOOL (*)(const CString&, const CString&, const CString&, CString&)>(
      GetProcAddress(lib, MAKEINTRESOURCEA(1206)));
  auto decode = reinterpret_cast<BOOL (*)(const CString&, CString&, CString&, CString&)>(
      GetProcAddress(lib, MAKEINTRESOURCEA(1202)));
  ASSERT_TRUE(encode && decode);
  CString text, name, data, resource;
  EXPECT_TRUE(encode("x/n.bin", "data", "res", text));
  EXPECT_TRUE(decode(text, name, data, resource));
  EXPECT_EQ(data.str() + resource.str() + name.str(), "datares" "n.bin");
  FreeLibrary(lib);
}

bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

TEST(BinHex, RoundTripsWithMacutils) {
  if (!Have("hexbin") || !Have("binhex")) GTEST_SKIP() << "macutils is not installed (scripts/packages/mailmime.txt)";
  namespace fs = std::filesystem;
  fs::path dir = fs::path(::testing::TempDir()) / "binhex-peer";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::mt19937 random(11);
  for (size_t n : {1u, 300u, 7000u}) {
    std::string data(n, '\0');
    for (char& c : data) c = static_cast<char>(random() % 7 == 0 ? 0x90 : random());
    std::string ours = Encoded(data, "peer.bin");
    std::ofstream(dir / "in.hqx", std::ios::binary) << ours;
    ASSERT_EQ(std::system(("cd " + dir.string() + " && hexbin -3 in.hqx").c_str()), 0);
    std::ifstream back(dir / "peer.bin.data", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), data) << n;
    std::ofstream(dir / "plain.bin", std::ios::binary) << data;
    std::string theirs = Pipe("cd " + dir.string() + " && binhex -d plain.bin", "");
    CString name, decoded, resource;
    ASSERT_TRUE(BinHexDecode(CString(std::string_view(theirs)), name, decoded, resource)) << n;
    EXPECT_EQ(decoded.str(), data);
    EXPECT_EQ(name.str(), "plain.bin");
  }
  fs::remove_all(dir);
}

}  // namespace
