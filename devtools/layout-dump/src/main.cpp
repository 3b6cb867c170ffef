// layout-dump [FILE]
// Reads a document description (FILE or standard input), one command a line, builds it into a
// block store and prints what the commands ask for. '#' starts a comment. Commands:
//   root W [H]                      the root's outer width and height (no H: open bottom)
//   margins L T R B                 the current block's margins
//   settings key=value...           layout settings of the current block: flow columns gap ref
//                                   linefeed spacing cpl lpc options grid vertical
//   block NAME X Y W H              a block of its own in the root; text goes into it
//   layer NAME X Y W H              a layer block over the page
//   in NAME                         text goes into that block ("root" for the root)
//   text [size= flags= spacing= sizenum= scale=] TEXT   UTF-8; \t tab, \n line break, \uXXXX
//   repeat N [options] TEXT         TEXT N times
//   code C [size= spacing= sizenum=]   one control unit
//   para [align=] [indent=a,b,c,d,e,f] [before= after=] [linespacing=]   a paragraph record
//   float NAME SIDE W H             SIDE 1 left, 2 right
//   object NAME W H [valign=K]      an inline object of alignment kind K (0 to 5)
//   object NAME W H textbox          a text box (element kind 0x8028) laid out on its own
//   table NAME [border= spacing= padding= width=N|N% height=] [vertical]
//                                   inside an open table: a table nested in the last cell
//   row / cell [colspan= rowspan= width= valign= name=] [TEXT] / end   the table's grid
//   caption TEXT                    caption content of the open table
//   layout                          lays every block out
//   resize NAME W H                 a new outer size for a block (laid out again)
//   dump [items]                    blocks and lines (with items)
//   hit X Y                         the block, line and text position at a document point
//   fontheight N                    the font height of size number N in the current block
#include <algorithm>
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

#include "pagepane/htmblock.h"
#include "pagepane/htmbreak.h"
#include "pagepane/htmtable.h"
#include "win32/windows.h"

namespace {

std::u16string FromUtf8(const std::string& in) {
  if (in.empty()) return u"";
  std::u16string out(in.size(), u'\0');
  int n = MultiByteToWideChar(CP_UTF8, 0, in.data(), int(in.size()), reinterpret_cast<WCHAR*>(out.data()), int(out.size()));
  out.resize(size_t(std::max(0, n)));
  return out;
}

std::string Rect(const HtmRect& r) {
  auto v = [](int32_t x) { return x == kHtmNone ? std::string("-") : std::to_string(x); };
  std::string out(1, '(');
  for (int32_t x : {r.left, r.top, r.right, r.bottom}) out.append(v(x)).push_back(',');
  out.back() = ')';
  return out;
}

struct Options {
  std::map<std::string, std::string> kv;
  std::vector<std::string> words;
  std::string rest;
  long Get(const char* k, long def) const {
    auto it = kv.find(k);
    return it == kv.end() ? def : std::strtol(it->second.c_str(), nullptr, 0);
  }
  bool Has(const char* k) const { return kv.count(k) != 0; }
};

// Splits "cmd a b key=v ... rest": leading words and key=value pairs; `words` of them are
// positional, the remainder of the line (after one space) is the text.
Options Parse(const std::string& line, size_t positional, bool text) {
  Options o;
  size_t i = 0;
  auto skip = [&] {
    while (i < line.size() && line[i] == ' ') ++i;
  };
  skip();
  while (i < line.size()) {
    size_t j = line.find(' ', i);
    std::string tok = line.substr(i, j == std::string::npos ? std::string::npos : j - i);
    size_t eq = tok.find('=');
    if (o.words.size() < positional) {
      o.words.push_back(tok);
    } else if (eq != std::string::npos && eq > 0 && tok.find_first_of("\\") == std::string::npos) {
      o.kv[tok.substr(0, eq)] = tok.substr(eq + 1);
    } else if (text) {
      o.rest = line.substr(i);
      break;
    } else {
      o.words.push_back(tok);
    }
    if (j == std::string::npos) break;
    i = j + 1;
    if (!text) skip();
  }
  return o;
}

// The element side of a text box with columns of its own: only its kind matters here.
class TextBox : public CHtmNode {
 public:
  TextBox() { m_nKind = HTM_KIND_TEXTBOX; }
  BOOL IsKindOf(DWORD kind) override { return kind == HTM_KIND_TEXTBOX; }
};

class Builder {
 public:
  bool Open() {
    if (!store_.Open() || !store_.SelectBlock(store_.Root())) return false;
    names_["root"] = store_.Root();
    current_ = store_.Root();
    return true;
  }
  int Run(std::istream& in) {
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      size_t h = line.find_first_not_of(' ');
      if (h == std::string::npos || line[h] == '#') continue;
      line = line.substr(h);
      size_t sp = line.find(' ');
      std::string cmd = line.substr(0, sp), args = sp == std::string::npos ? "" : line.substr(sp + 1);
      std::string error;
      if (!Command(cmd, args, &error)) {
        std::fprintf(stderr, "layout-dump: line %d: %s\n", number, error.c_str());
        return 1;
      }
    }
    return 0;
  }

 private:
  int32_t Named(const std::string& name) {
    auto it = names_.find(name);
    return it == names_.end() ? kHtmNone : it->second;
  }
  bool Append(const std::u16string& units, const HtmCharAttr& a) {
    if (units.empty()) return true;
    if (!store_.SelectBlock(current_)) return false;
    std::vector<HtmCharAttr> attrs(units.size(), a);
    HtmBlockState st;
    store_.ReadBlockState(current_, &st);
    return store_.StoreRunText(DWORD(store_.CurrentState().textLength), DWORD(units.size()),
                               reinterpret_cast<const HtmTextUnit*>(units.data()), attrs.data(), true);
  }
  HtmCharAttr Attr(const Options& o) {
    HtmCharAttr a;
    HtmRunAttrInit(&a);
    a.size = int32_t(o.Get("size", store_.BaseFontHeight()));
    a.spacing = int32_t(o.Get("spacing", 0));
    a.flags = uint32_t(o.Get("flags", long(a.flags)));
    a.sizeNumber = int8_t(o.Get("sizenum", 0));
    a.scaleX = uint8_t(o.Get("scale", 0));
    return a;
  }
  static std::u16string Unescape(const std::string& s) {
    std::u16string out;
    std::string plain;
    auto flush = [&] {
      out += FromUtf8(plain);
      plain.clear();
    };
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '\\' && i + 1 < s.size()) {
        char c = s[i + 1];
        if (c == 't' || c == 'n' || c == 'u' || c == '\\') flush();
        if (c == 't') { out += char16_t(9); ++i; continue; }
        if (c == 'n') { out += char16_t(10); ++i; continue; }
        if (c == '\\') { out += u'\\'; ++i; continue; }
        if (c == 'u' && i + 5 < s.size()) {
          out += char16_t(std::strtol(s.substr(i + 2, 4).c_str(), nullptr, 16));
          i += 5;
          continue;
        }
      }
      plain += s[i];
    }
    flush();
    return out;
  }
  bool AppendCode(int code, int32_t size) {
    HtmCharAttr a;
    HtmRunAttrInit(&a);
    a.size = size;
    return Append(std::u16string(1, char16_t(code)), a);
  }

  bool Command(const std::string& cmd, const std::string& args, std::string* error) {
    *error = "bad arguments to " + cmd;
    if (cmd == "root") {
      Options o = Parse(args, 2, false);
      if (o.words.empty()) return false;
      HtmBlockEntry e;
      store_.ReadBlockEntry(store_.Root(), &e);
      long h = o.words.size() > 1 ? std::strtol(o.words[1].c_str(), nullptr, 0) : -1;
      HtmRect outer{0, 0, int32_t(std::strtol(o.words[0].c_str(), nullptr, 0)), h < 0 ? kHtmNone : int32_t(h)};
      return store_.UpdateBlockRect(store_.Root(), outer, e.margins) && store_.SelectBlock(current_);
    }
    if (cmd == "margins") {
      Options o = Parse(args, 4, false);
      if (o.words.size() < 4) return false;
      HtmBlockEntry e;
      store_.ReadBlockEntry(current_, &e);
      HtmRect m{int32_t(std::atol(o.words[0].c_str())), int32_t(std::atol(o.words[1].c_str())),
                int32_t(std::atol(o.words[2].c_str())), int32_t(std::atol(o.words[3].c_str()))};
      return store_.UpdateBlockRect(current_, e.outer, m);
    }
    if (cmd == "settings") {
      Options o = Parse(args, 0, false);
      HtmBlockState st;
      if (!store_.ReadBlockState(current_, &st)) return false;
      st.flowMode = int32_t(o.Get("flow", st.flowMode));
      st.columns = int32_t(o.Get("columns", st.columns));
      st.columnGap = int32_t(o.Get("gap", st.columnGap));
      st.textRef = int32_t(o.Get("ref", st.textRef));
      st.lineFeed = int32_t(o.Get("linefeed", st.lineFeed));
      st.lineSpacing = int32_t(o.Get("spacing", st.lineSpacing));
      st.charsPerLine = int32_t(o.Get("cpl", st.charsPerLine));
      st.linesPerColumn = int32_t(o.Get("lpc", st.linesPerColumn));
      st.options = int32_t(o.Get("options", st.options));
      st.gridSize = int32_t(o.Get("grid", st.gridSize));
      st.vertical = int32_t(o.Get("vertical", st.vertical));
      return store_.SetBlockSettings(current_, st);
    }
    if (cmd == "block" || cmd == "layer") {
      Options o = Parse(args, 5, false);
      if (o.words.size() < 5 || names_.count(o.words[0])) return false;
      HtmBlockEntry e;
      HtmBlockEntryInit(&e);
      e.parent = store_.Root();
      int32_t x = int32_t(std::atol(o.words[1].c_str())), y = int32_t(std::atol(o.words[2].c_str()));
      e.outer = {x, y, x + int32_t(std::atol(o.words[3].c_str())), y + int32_t(std::atol(o.words[4].c_str()))};
      e.margins = {0, 0, 0, 0};
      e.visibility = 1;
      if (cmd == "layer") e.flags = kHtmBlockLayer;
      int32_t id = store_.NewBlock(e, nullptr);
      if (id == kHtmNone) return false;
      HtmBlockEntry root;
      store_.ReadBlockEntry(store_.Root(), &root);
      store_.RepositionSubtree(id, store_.Root(), root);
      if (cmd == "layer") store_.AddLayer(id);
      names_[o.words[0]] = id;
      current_ = id;
      return store_.SelectBlock(id);
    }
    if (cmd == "in") {
      int32_t id = Named(args);
      if (id == kHtmNone) return false;
      current_ = id;
      return store_.SelectBlock(id);
    }
    if (cmd == "text" || cmd == "repeat") {
      Options o = Parse(args, cmd == "repeat" ? 1 : 0, true);
      long n = cmd == "repeat" ? (o.words.empty() ? -1 : std::strtol(o.words[0].c_str(), nullptr, 0)) : 1;
      if (n < 0 || n > 10000000) return false;
      std::u16string one = Unescape(o.rest), all;
      for (long i = 0; i < n; ++i) all += one;
      *error = "the text cannot be stored";
      return Append(all, Attr(o));
    }
    if (cmd == "code") {
      Options o = Parse(args, 1, false);
      if (o.words.empty()) return false;
      long c = std::strtol(o.words[0].c_str(), nullptr, 0);
      if (c < 1 || c > 31) return false;
      HtmCharAttr a = Attr(o);
      if (!o.Has("size")) a.size = 0;
      return Append(std::u16string(1, char16_t(c)), a);
    }
    if (cmd == "para") {
      Options o = Parse(args, 0, false);
      std::u16string body;
      auto key = [&](int k, const std::vector<long>& values) {
        body += char16_t(k);
        body += char16_t(values.size() + 2);
        for (long v : values) body += char16_t(uint16_t(int16_t(v)));
      };
      if (o.Has("align")) key(1, {o.Get("align", 0)});
      if (o.Has("indent")) {
        std::vector<long> v;
        std::stringstream ss(o.kv["indent"]);
        std::string part;
        while (std::getline(ss, part, ',')) v.push_back(std::strtol(part.c_str(), nullptr, 0));
        if (v.size() != 6) return false;
        key(2, v);
      }
      if (o.Has("before") || o.Has("after")) key(4, {o.Get("before", 0), o.Get("after", 0)});
      if (o.Has("linespacing")) key(8, {o.Get("linespacing", 0)});
      std::u16string rec;
      const char16_t len = char16_t(body.size() + 4);
      rec += char16_t(31);
      rec += len;
      rec += body;
      rec += len;
      rec += char16_t(31);
      HtmCharAttr a;
      HtmRunAttrInit(&a);
      return Append(rec, a);
    }
    if (cmd == "float" || cmd == "object") {
      Options o = Parse(args, cmd == "float" ? 4 : 3, false);
      size_t need = cmd == "float" ? 4 : 3;
      if (o.words.size() < need || names_.count(o.words[0])) return false;
      size_t k = cmd == "float" ? 2 : 1;
      int32_t w = int32_t(std::atol(o.words[k].c_str())), h = int32_t(std::atol(o.words[k + 1].c_str()));
      int32_t value = cmd == "float" ? int32_t(std::atol(o.words[1].c_str())) : int32_t(o.Get("valign", 1));
      int32_t id = store_.NewInlineBlock(current_, w, h, value);
      if (id == kHtmNone) return false;
      names_[o.words[0]] = id;
      if (cmd == "object" && std::find(o.words.begin(), o.words.end(), "textbox") != o.words.end()) {
        HtmBlockEntry e;
        nodes_.push_back(std::make_unique<TextBox>());
        if (!store_.ReadBlockEntry(id, &e)) return false;
        e.node = nodes_.back().get();
        if (!store_.WriteBlockEntry(id, e)) return false;
      }
      return AppendCode(cmd == "float" ? 6 : 7, id);
    }
    if (cmd == "table") {
      Options o = Parse(args, 1, false);
      if (o.words.empty() || names_.count(o.words[0])) return false;
      int32_t parent = current_;
      if (!open_.empty()) {
        *error = "a nested table needs a cell";
        if (open_.back().lastCell == kHtmNone) return false;
        parent = open_.back().lastCell;
      }
      OpenTable t;
      t.table = std::make_unique<CHtmTable>(store_);
      t.parent = parent;
      t.name = o.words[0];
      CHtmTable& table = *t.table;
      table.borderPixels = int32_t(o.Get("border", 1));
      table.spacingPixels = int32_t(o.Get("spacing", 2));
      table.paddingPixels = int32_t(o.Get("padding", 1));
      table.hspacePixels = int32_t(o.Get("hspace", 0));
      table.vspacePixels = int32_t(o.Get("vspace", 0));
      table.vertical = o.kv.count("vertical") || std::find(o.words.begin(), o.words.end(), "vertical") != o.words.end();
      if (o.Has("width")) table.width = Length(o.kv["width"]);
      if (o.Has("height")) table.height = Length(o.kv["height"]);
      store_.SelectBlock(parent);
      if (table.CreateBlock(parent, store_.CurrentState().textLength) == kHtmNone) return false;
      names_[o.words[0]] = table.Block();
      open_.push_back(std::move(t));
      return true;
    }
    if (cmd == "row") {
      if (open_.empty()) return false;
      ++open_.back().row;
      return true;
    }
    if (cmd == "cell") {
      Options o = Parse(args, 0, true);
      if (open_.empty() || open_.back().row < 0) return false;
      OpenTable& t = open_.back();
      int column = 0;
      while (t.table->GetCell(t.row, column)) ++column;
      CHtmTableCell* cell = t.table->AddCell(t.row, column, int(o.Get("rowspan", 1)), int(o.Get("colspan", 1)));
      *error = "the cell does not fit the table";
      if (!cell) return false;
      if (o.Has("width")) cell->width = Length(o.kv["width"]);
      cell->valign = int32_t(o.Get("valign", 3));
      t.lastCell = cell->block;
      if (o.Has("name")) {
        if (names_.count(o.kv["name"])) return false;
        names_[o.kv["name"]] = cell->block;
      }
      int32_t saved = current_;
      current_ = cell->block;
      bool ok = Append(Unescape(o.rest), Attr(o));
      current_ = saved;
      return ok;
    }
    if (cmd == "caption") {
      Options o = Parse(args, 0, true);
      if (open_.empty()) return false;
      CHtmCaption* c = open_.back().table->OpenCaption();
      *error = "the caption has no block";
      if (!c || c->block == kHtmNone) return false;
      names_[open_.back().name + ".caption"] = c->block;
      int32_t saved = current_;
      current_ = c->block;
      bool ok = Append(Unescape(o.rest), Attr(o));
      current_ = saved;
      open_.back().table->EndCaption();
      return ok;
    }
    if (cmd == "end") {
      if (open_.empty()) return false;
      OpenTable t = std::move(open_.back());
      open_.pop_back();
      CHtmTable& table = *t.table;
      const int32_t parent = t.parent;
      if (!open_.empty()) {
        // A nested table: its cell anchors it; the outer table lays it out with the cell.
        const int32_t saved = current_;
        current_ = parent;
        const bool ok = AppendCode(7, table.Block());
        current_ = saved;
        nested_.push_back(std::move(t));
        return ok;
      }
      store_.SelectBlock(parent);
      const HtmRect in = store_.CurrentState().innerBlock;
      int32_t avail = in.right == kHtmNone ? 100000 : in.right - in.left;
      int32_t width = 0;
      int laid = table.Layout({avail, 0}, avail, &width);
      PrintTable(table, t.name, laid, width);
      for (OpenTable& n : nested_) PrintTable(*n.table, n.name, (n.table->Flags() & 16) != 0, n.table->Size().cx);
      if (laid) {
        store_.SelectBlock(parent);
        // The caption's block stands above the table, in the same parent.
        if (table.HasCaption()) {
          const int32_t saved = current_;
          current_ = parent;
          const bool ok = AppendCode(7, table.Caption()->block) && AppendCode(10, 0);
          current_ = saved;
          if (!ok) return false;
        }
        AppendCode(7, table.Block());
      }
      tables_.push_back(std::move(t.table));
      for (OpenTable& n : nested_) tables_.push_back(std::move(n.table));
      nested_.clear();
      current_ = parent;
      return store_.SelectBlock(parent);
    }
    if (cmd == "layout") {
      *error = "a block could not be laid out";
      return LayoutEverything();
    }
    if (cmd == "resize") {
      Options o = Parse(args, 3, false);
      int32_t id = o.words.size() == 3 ? Named(o.words[0]) : kHtmNone;
      HtmBlockEntry e;
      if (id == kHtmNone || !store_.ReadBlockEntry(id, &e)) return false;
      long h = std::atol(o.words[2].c_str());
      HtmRect outer{e.outer.left, e.outer.top, e.outer.left + int32_t(std::atol(o.words[1].c_str())),
                    h < 0 ? kHtmNone : e.outer.top + int32_t(h)};
      return store_.ResizeBlock(id, outer, e.margins, true) && store_.SelectBlock(current_);
    }
    if (cmd == "dump") {
      Dump(args == "items");
      return store_.SelectBlock(current_);
    }
    if (cmd == "hit") {
      Options o = Parse(args, 2, false);
      if (o.words.size() < 2) return false;
      int32_t x = int32_t(std::atol(o.words[0].c_str())), y = int32_t(std::atol(o.words[1].c_str()));
      int32_t b, l, p;
      if (store_.HitTest(x, y, &b, &l, &p)) {
        std::printf("hit %d %d: block %d (%s) line %d pos %d unit U+%04X\n", x, y, b, Name(b).c_str(), l, p,
                    unsigned(store_.GetTextCharOfBlock(b, DWORD(p))));
      } else {
        std::printf("hit %d %d: none\n", x, y);
      }
      return store_.SelectBlock(current_);
    }
    if (cmd == "fontheight") {
      store_.SelectBlock(current_);
      std::printf("fontheight %ld: %d\n", std::strtol(args.c_str(), nullptr, 0),
                  store_.GetFontHeight(int(std::strtol(args.c_str(), nullptr, 0))));
      return true;
    }
    *error = "unknown command " + cmd;
    return false;
  }

  static HtmTableLength Length(const std::string& v) {
    HtmTableLength l;
    l.value = int32_t(std::atol(v.c_str()));
    l.kind = kHtmLengthGiven | (v.find('%') != std::string::npos ? kHtmLengthPercent : kHtmLengthPixels);
    return l;
  }

  std::string Name(int32_t id) {
    for (auto& [n, v] : names_)
      if (v == id) return n;
    return "?";
  }

  bool LayoutEverything() {
    // Blocks of their own first (tables laid their cells out already), the root last.
    const int32_t count = store_.Table().Count();
    for (int32_t id = 0; id < count; ++id) {
      HtmBlockEntry e;
      if (id == store_.Root() || !store_.ReadBlockEntry(id, &e)) continue;
      if (e.kind != 0 || e.parent != store_.Root()) continue;
      if (!store_.SelectAndLayout(id, true)) return false;
    }
    if (!store_.SelectAndLayout(store_.Root(), false)) return false;
    // Cells follow their table wherever the line put it.
    HtmBlockEntry root;
    store_.ReadBlockEntry(store_.Root(), &root);
    for (auto& t : tables_) {
      HtmBlockEntry e;
      if (store_.ReadBlockEntry(t->Block(), &e) && e.parent == store_.Root())
        store_.RepositionSubtree(t->Block(), store_.Root(), root);
      if (t->HasCaption() && store_.ReadBlockEntry(t->Caption()->block, &e) && e.parent == store_.Root())
        store_.RepositionSubtree(t->Caption()->block, store_.Root(), root);
    }
    for (int32_t id = 0; id < count; ++id) {
      HtmBlockEntry e;
      if (store_.ReadBlockEntry(id, &e) && e.kind == 0 && e.parent == store_.Root()) store_.RepositionSubtree(id, store_.Root(), root);
    }
    if (store_.LineCut()) std::printf("cut: a block reached %d lines\n", CHtmBlockStore::kMaxLines);
    return store_.SelectBlock(current_);
  }

  void PrintTable(CHtmTable& table, const std::string& name, int laid, int32_t width) {
    if (!laid) {
      std::printf("table %s: not laid out, no block in the page\n", name.c_str());
      return;
    }
    const CHtmColumnWidths* w = table.Widths();
    std::printf("table %s: mode %d width %d size %ldx%ld pixels %ldx%ld rows %d columns %d border %d spacing %d\n",
                name.c_str(), table.LastMode(), width, long(table.Size().cx), long(table.Size().cy),
                long(table.SizeInPixels().cx), long(table.SizeInPixels().cy), table.Rows(), table.Columns(),
                table.Border(), table.Spacing());
    if (const CHtmCaption* c = table.Caption()) {
      HtmBlockEntry e;
      if (store_.ReadBlockEntry(c->block, &e))
        std::printf("  caption block %d outer %s margins %s\n", c->block, Rect(e.outer).c_str(), Rect(e.margins).c_str());
    }
    for (int c = 0; c < table.Columns(); ++c)
      std::printf("  column %d min %d max %d used %d\n", c, w->min[c], w->max[c],
                  table.LastMode() == 1 ? w->scratch[c] : (table.LastMode() == 2 ? w->min[c] : w->max[c]));
    for (int r = 0; r < table.Rows(); ++r) {
      for (int c = 0; c < table.Columns(); ++c) {
        const CHtmTableCell* cell = table.GetCell(r, c);
        if (!cell || cell->row != r || cell->column != c) continue;
        std::string text;
        store_.SelectBlock(cell->block);
        for (int32_t p = 1; p < store_.CurrentState().textLength && text.size() < 20; ++p) {
          HtmTextUnit u = store_.HtmTextCharAt(DWORD(p));
          text += u < 128 && u >= 32 ? char(u) : '?';
        }
        std::printf("  cell %d,%d span %dx%d at %d,%d px %d,%d outer %dx%d content %d offset %d block %d \"%s\"\n", r,
                    c, cell->rowspan, cell->colspan, cell->x, cell->y, cell->xPixels, cell->yPixels, cell->outerWidth,
                    cell->outerHeight, cell->contentHeight, cell->offset, cell->block, text.c_str());
      }
    }
  }

  void Dump(bool items) {
    const int32_t count = store_.Table().Count();
    for (int32_t id = 0; id < count; ++id) {
      HtmBlockEntry e;
      HtmBlockState st;
      if (!store_.ReadBlockEntry(id, &e) || !store_.SelectBlock(id)) continue;
      st = store_.CurrentState();
      std::printf("block %d %s kind %d parent %d outer %s placed %s inner %s lines %d incomplete %d widest %d\n", id,
                  Name(id).c_str(), e.kind, e.parent == kHtmNone ? -1 : e.parent, Rect(e.outer).c_str(),
                  Rect(e.placed).c_str(), Rect(st.innerBlock).c_str(), st.terminatingLine, st.incomplete, st.widest);
      for (int32_t n = 0; n <= st.terminatingLine && n < 100000; ++n) {
        const HtmLineRecord l = store_.GetLine(DWORD(n));
        std::printf("  line %d pos %d items %d limits %d..%d content %d..%d width %d min %d natural %d top %d ascent %d "
                    "descent %d column %d flags 0x%x%s\n",
                    n, l.firstPos, l.itemCount, l.limitLeft, l.limitRight, l.contentStart, l.contentEnd,
                    l.contentWidth, l.minWidth, l.naturalWidth, l.top, l.ascent, l.descent, l.column, unsigned(l.flags),
                    n == st.terminatingLine ? " end" : "");
        if (!items || n == st.terminatingLine) continue;
        int got = 0;
        const HtmLineItem* it = store_.MeasureLineItems(n, &got);
        int64_t x = l.contentStart;
        for (int i = 0; it && i < got; ++i) {
          std::printf("    item %d U+%04X pos %d x %lld w %d h %d +%d\n", i, unsigned(it[i].code), it[i].pos,
                      static_cast<long long>(x), it[i].width, it[i].height, it[i].extra);
          x += int64_t(it[i].width) + it[i].extra;
        }
      }
      const DWORD floats = store_.GetFloatCount(id);
      for (DWORD i = 0; i < floats; ++i) {
        HtmFloatRecord f;
        if (store_.GetFloatRecord(i, &f))
          std::printf("  float %u line %d pos %d block %d side %d rect %s\n", unsigned(i), f.line, f.pos, f.block,
                      f.side, Rect(f.rect).c_str());
      }
    }
  }

  CHtmBlockStore store_;
  std::map<std::string, int32_t> names_;
  int32_t current_ = kHtmNone;
  struct OpenTable {
    std::unique_ptr<CHtmTable> table;
    int32_t parent = kHtmNone;
    std::string name;
    int row = -1;
    int32_t lastCell = kHtmNone;
  };
  // Nodes of text boxes; the tables, open ones (innermost last), nested ones waiting for the
  // outermost to be laid out, and done ones.
  std::vector<std::unique_ptr<CHtmNode>> nodes_;
  std::vector<OpenTable> open_, nested_;
  std::vector<std::unique_ptr<CHtmTable>> tables_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: layout-dump [FILE]\n");
    return 2;
  }
  Builder b;
  if (!b.Open()) {
    std::fprintf(stderr, "layout-dump: the block store cannot be opened\n");
    return 2;
  }
  if (argc == 2) {
    std::ifstream f(argv[1]);
    if (!f) {
      std::fprintf(stderr, "layout-dump: %s cannot be read\n", argv[1]);
      return 2;
    }
    return b.Run(f);
  }
  return b.Run(std::cin);
}
