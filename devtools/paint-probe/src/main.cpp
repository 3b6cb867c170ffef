// paint-probe [FILE]
// Reads a document description (FILE or standard input), one command a line, builds it into a
// block store as layout-dump does, lays it out and paints it. '#' starts a comment. Commands:
//   root W                          the root's outer width (layout units)
//   text [color=C] [link=NAME] [flags=F] [size=S] TEXT   UTF-8; C a COLORREF (0x00BBGGRR)
//   br                              a line break
//   table [border=N]                a table after the text; then
//   cell TEXT ... end               one row of cells
//   visited NAME / active NAME      the link's state
//   page C                          the page's own background colour
//   set NAME=V ...                  colour settings by their registry names (Anchor1, NonDocColor, ...)
//   paint OUT.png W H               paints the page into a W x H picture
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pagepane/htmpaint.h"
#include "pagepane/htmtable.h"
#include "gdi/owned.h"
#include "win32/windows.h"

namespace {

struct Link : CHtmNode {
  Link() { m_nKind = 0x8001; }
  BOOL IsKindOf(DWORD kind) override { return kind == 0x8001; }
};

std::u16string FromUtf8(const std::string& in) {
  std::u16string out(in.size() + 1, u'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, in.data(), int(in.size()), reinterpret_cast<WCHAR*>(out.data()),
                                    int(out.size()));
  out.resize(size_t(n > 0 ? n : 0));
  return out;
}

bool WritePng(HDC dc, int w, int h, const std::string& path) {
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
      p[0] = GetRValue(c), p[1] = GetGValue(c), p[2] = GetBValue(c);
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(w);
  image.height = png_uint_32(h);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

class Probe {
 public:
  bool Open() { return store_.Open() && store_.SelectBlock(store_.Root()); }

  bool Command(std::string cmd, std::istringstream& args, const std::string& rest) {
    if (cmd == "root") {
      long w = 0;
      args >> w;
      HtmBlockEntry e;
      store_.ReadBlockEntry(store_.Root(), &e);
      return w > 0 && store_.UpdateBlockRect(store_.Root(), {0, 0, int32_t(w), kHtmNone}, e.margins);
    }
    if (cmd == "text" || cmd == "cell") {
      HtmCharAttr a;
      HtmRunAttrInit(&a);
      a.size = store_.BaseFontHeight() * 2;
      std::string text = rest;
      // Leading key=value words.
      while (true) {
        const size_t eq = text.find('='), sp = text.find(' ');
        if (eq == std::string::npos || (sp != std::string::npos && eq > sp)) break;
        const std::string key = text.substr(0, eq), value = text.substr(eq + 1, sp == std::string::npos ? sp : sp - eq - 1);
        if (key == "color") a.color = COLORREF(std::strtoul(value.c_str(), nullptr, 0));
        else if (key == "flags") a.flags = uint32_t(std::strtoul(value.c_str(), nullptr, 0));
        else if (key == "size") a.size = int32_t(std::strtol(value.c_str(), nullptr, 0));
        else if (key == "link") a.link = LinkNamed(value);
        else break;
        text = sp == std::string::npos ? "" : text.substr(sp + 1);
      }
      if (cmd == "cell") {
        if (!table_) return false;
        CHtmTableCell* cell = table_->AddCell(0, cells_++, 1, 1);
        return cell && Store(cell->block, FromUtf8(text), a);
      }
      return Store(store_.Root(), FromUtf8(text), a);
    }
    if (cmd == "br") return Code(10, 0);
    if (cmd == "table") {
      table_ = std::make_unique<CHtmTable>(store_);
      cells_ = 0;
      std::string word;
      while (args >> word)
        if (word.rfind("border=", 0) == 0) table_->borderPixels = std::atoi(word.c_str() + 7);
      store_.SelectBlock(store_.Root());
      return table_->CreateBlock(store_.Root(), store_.CurrentState().textLength) != kHtmNone;
    }
    if (cmd == "end") {
      if (!table_) return false;
      store_.SelectBlock(store_.Root());
      const HtmRect in = store_.CurrentState().innerBlock;
      const int32_t avail = in.right == kHtmNone ? 100000 : in.right - in.left;
      int32_t width = 0;
      if (!table_->Layout({avail, 0}, avail, &width)) return false;
      const bool ok = Code(7, table_->Block());
      tables_.push_back(std::move(table_));
      return ok;
    }
    if (cmd == "visited" || cmd == "active") {
      std::string name;
      args >> name;
      if (cmd == "visited") visited_.push_back(LinkNamed(name));
      else painter_.m_pActiveLink = LinkNamed(name);
      return true;
    }
    if (cmd == "page") {
      std::string v;
      args >> v;
      painter_.m_pageBackground = COLORREF(std::strtoul(v.c_str(), nullptr, 0));
      return true;
    }
    if (cmd == "set") return Settings(args);
    if (cmd == "paint") {
      std::string out;
      int w = 0, h = 0;
      args >> out >> w >> h;
      return w > 0 && h > 0 && w <= 8192 && h <= 8192 && Paint(out, w, h);
    }
    return false;
  }

 private:
  CHtmNode* LinkNamed(const std::string& name) {
    auto& l = links_[name];
    if (!l) l = std::make_unique<Link>();
    return l.get();
  }
  bool Store(int32_t block, const std::u16string& text, const HtmCharAttr& a) {
    if (text.empty()) return true;
    if (!store_.SelectBlock(block)) return false;
    std::vector<HtmCharAttr> attrs(text.size(), a);
    return store_.StoreRunText(DWORD(store_.CurrentState().textLength), DWORD(text.size()),
                               reinterpret_cast<const HtmTextUnit*>(text.data()), attrs.data(), true);
  }
  bool Code(int code, int32_t value) {
    HtmCharAttr a;
    HtmRunAttrInit(&a);
    a.size = value;
    return Store(store_.Root(), std::u16string(1, char16_t(code)), a);
  }
  bool Settings(std::istringstream& args) {
    std::map<std::string, uint32_t*> names = {
        {"Anchor1", &colours_.anchor1},       {"Anchor2", &colours_.anchor2},       {"Anchor3", &colours_.anchor3},
        {"Back", &colours_.back},             {"Font", &colours_.font},             {"TableDark", &colours_.tableDark},
        {"TableLight", &colours_.tableLight}, {"TableTop", &colours_.tableTop},     {"B2_TableTop", &colours_.b2TableTop},
        {"B_Ancer1", &colours_.bAncer1},      {"B_Ancer2", &colours_.bAncer2},      {"B_Ancer3", &colours_.bAncer3},
        {"B_Back", &colours_.bBack},          {"B_Font", &colours_.bFont},          {"B_TableDark", &colours_.bTableDark},
        {"B_TableLight", &colours_.bTableLight}, {"B_TableTop", &colours_.bTableTop}, {"NonDocColor", &colours_.nonDocColor}};
    std::string word;
    while (args >> word) {
      const size_t eq = word.find('=');
      auto it = eq == std::string::npos ? names.end() : names.find(word.substr(0, eq));
      if (it == names.end()) return false;
      *it->second = uint32_t(std::strtoul(word.c_str() + eq + 1, nullptr, 0));
    }
    painter_.m_pSettings = &colours_;
    return true;
  }
  bool Paint(const std::string& out, int w, int h) {
    if (!store_.SelectAndLayout(store_.Root(), false)) return false;
    HtmBlockEntry root;
    store_.ReadBlockEntry(store_.Root(), &root);
    for (auto& t : tables_) store_.RepositionSubtree(t->Block(), store_.Root(), root);
    const pel::gdi::MemoryDC memory(CreateCompatibleDC(nullptr));
    HDC dc = memory.get();
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const pel::gdi::UniqueBitmap bitmap(CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    HGDIOBJ old = SelectObject(dc, bitmap.get());
    const RECT all{0, 0, w, h};
    FillRect(dc, &all, pel::gdi::UniqueBrush(CreateSolidBrush(painter_.m_pageBackground & 0x00FFFFFF)).get());
    painter_.m_isVisited = [this](CHtmNode* n) {
      for (CHtmNode* v : visited_)
        if (v == n) return true;
      return false;
    };
    painter_.Paint(dc);
    std::printf("runs %d\n", painter_.m_nRunsDrawn);
    const bool ok = WritePng(dc, w, h, out);
    SelectObject(dc, old);
    return ok;
  }

  CHtmBlockStore store_;
  CHtmPainter painter_{store_};
  HtmColorSettings colours_;
  std::map<std::string, std::unique_ptr<Link>> links_;
  std::vector<CHtmNode*> visited_;
  std::unique_ptr<CHtmTable> table_;
  std::vector<std::unique_ptr<CHtmTable>> tables_;
  int cells_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::ifstream file;
  if (argc > 1) {
    file.open(argv[1]);
    if (!file) {
      std::fprintf(stderr, "paint-probe: cannot read %s\n", argv[1]);
      return 2;
    }
  }
  std::istream& in = argc > 1 ? static_cast<std::istream&>(file) : std::cin;
  Probe probe;
  if (!probe.Open()) {
    std::fprintf(stderr, "paint-probe: the block store cannot be opened\n");
    return 1;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t h = line.find_first_not_of(' ');
    if (h == std::string::npos || line[h] == '#') continue;
    line = line.substr(h);
    const size_t sp = line.find(' ');
    const std::string cmd = line.substr(0, sp), rest = sp == std::string::npos ? "" : line.substr(sp + 1);
    std::istringstream args(rest);
    if (!probe.Command(cmd, args, rest)) {
      std::fprintf(stderr, "paint-probe: line %d: cannot do \"%s\"\n", number, line.c_str());
      return 1;
    }
  }
  return 0;
}
