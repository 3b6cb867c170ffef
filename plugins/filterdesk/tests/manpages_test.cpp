// One Japanese manual page in Shift-JIS, EUC-JP and ISO-2022-JP (copies written by glibc's
// iconv) reads through the filter as the same Shift-JIS text that iconv gives back.
#include <dirent.h>
#include <iconv.h>
#include <zlib.h>

#include <algorithm>

#include "support.h"

namespace {

using pel::testing::ScratchDir;
using pel::testing::WriteFile;

constexpr char kPages[] = "/usr/share/man/ja/man1";

std::optional<std::string> Iconv(const std::string& text, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  char* o = out.data();
  size_t inLeft = text.size(), outLeft = out.size();
  bool ok = iconv(cd, &in, &inLeft, &o, &outLeft) != size_t(-1) && iconv(cd, nullptr, nullptr, &o, &outLeft) != size_t(-1);
  iconv_close(cd);
  if (!ok) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

std::string Gunzip(const std::string& path) {
  std::string out;
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return out;
  char buffer[8192];
  int n;
  while ((n = gzread(f, buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
  gzclose(f);
  return out;
}

struct Copies {
  std::string name, sjis, euc, jis;
};

// The first page (in name order) of a useful size with Japanese text whose three copies
// convert back to the same Shift-JIS.
std::optional<Copies> PickPage() {
  DIR* dir = opendir(kPages);
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* e = readdir(dir))
    if (std::string_view(e->d_name).ends_with(".gz")) names.push_back(e->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string utf8 = Gunzip(std::string(kPages) + "/" + name);
    if (utf8.size() < 3000 || utf8.size() > 60000) continue;
    std::optional<std::string> sjis = Iconv(utf8, "UTF-8", "CP932");
    if (!sjis || std::none_of(sjis->begin(), sjis->end(), [](char c) { return c & 0x80; })) continue;
    std::optional<std::string> euc = Iconv(*sjis, "CP932", "EUC-JP");
    std::optional<std::string> jis = Iconv(*sjis, "CP932", "ISO-2022-JP");
    if (!euc || !jis || Iconv(*euc, "EUC-JP", "CP932") != sjis || Iconv(*jis, "ISO-2022-JP", "CP932") != sjis)
      continue;
    return Copies{name, *sjis, *euc, *jis};
  }
  return std::nullopt;
}

// The text of every chunk, in Shift-JIS; the filter's U+0000 after a CR is dropped.
std::string FilterText(fdt::Filterdesk& fd, const std::string& path) {
  IFilter* f = nullptr;
  EXPECT_EQ(fd.Load(path, &f), S_OK) << path;
  if (!f) return std::string();
  std::u16string text;
  for (const fdt::Chunk& c : fdt::Chunks(f, 0)) text += c.text;
  f->Release();
  text.erase(std::remove(text.begin(), text.end(), u'\0'), text.end());
  return *pel::cp932::FromUtf16(text);
}

TEST(FilterdeskManPages, ThreeEncodingsGiveTheSameShiftJis) {
  std::optional<Copies> page = PickPage();
  if (!page) GTEST_SKIP() << "no usable page in " << kPages << " (is manpages-ja installed?)";
  fdt::SetAsText("txt");
  ScratchDir dir;
  WriteFile(dir / "sjis.txt", page->sjis);
  WriteFile(dir / "euc.txt", page->euc);
  WriteFile(dir / "jis.txt", page->jis);
  // The filter hands out control characters other than line ends as blanks.
  std::string expected = page->sjis;
  for (char& c : expected)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\r') c = ' ';
  fdt::Filterdesk fd;
  for (const char* copy : {"sjis.txt", "euc.txt", "jis.txt"})
    EXPECT_EQ(FilterText(fd, dir / copy), expected) << page->name << " as " << copy;
}

}  // namespace
