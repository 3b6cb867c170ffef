// A sink that keeps what the parser hands it, and pages run through a parser.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pagekit/genbuffer.h"
#include "pagepane/htmparser.h"
#include "parsepage.h"

// A node flattened to values, so that it outlives the node itself. Kind 0 marks an entry made by
// Deferred, whose text is already in its final form.
struct SeenNode {
  DWORD kind;
  DWORD chars;
  DWORD block;
  std::string text;
  std::string link;
};

// Takes ownership of each node it is handed: it copies what the tests compare, then deletes the
// node. `nodes` has no lock, so read it only after the parse has finished.
class RecordingSink : public CHtmDocContext {
 public:
  void AppendNode(CHtmNode* node) override {
    SeenNode n{node->m_nKind, node->GetCharWord(), node->GetPackedWord(), node->GetText() ? node->GetText() : "", ""};
    if (auto* e = dynamic_cast<CHtmElement*>(node))
      if (e->GetLink()) n.link = e->GetLink()->GetURL();
    // From here on a more specific type replaces the plain text with a short code: a marker of
    // style 2 and number 5 becomes "M2.5".
    if (auto* m = dynamic_cast<CHtmListMarker*>(node))
      n.text = "M" + std::to_string(m->GetStyle()) + "." + std::to_string(m->GetNumber());
    if (auto* d = dynamic_cast<CHtmIndentNode*>(node)) n.text = "D" + std::to_string(d->GetLevel());
    if (auto* sp = dynamic_cast<CHtmSpacerElement*>(node)) {
      char b[96];
      std::snprintf(b, sizeof b, "P%d:%d/%X,%d/%X,%d/%X,%d", sp->m_nSpacerKind, static_cast<int>(sp->m_size.value),
                    static_cast<unsigned>(sp->m_size.unit), static_cast<int>(sp->m_width.value),
                    static_cast<unsigned>(sp->m_width.unit), static_cast<int>(sp->m_height.value),
                    static_cast<unsigned>(sp->m_height.unit), sp->m_nAlign);
      n.text = b;
    }
    if (auto* r = dynamic_cast<CHtmRuleElement*>(node)) {
      char b[96];
      // Size 2, width 50 with a unit, alignment 1, no shade and color 0 give
      // "R2,50%,1,flat,00000000".
      std::snprintf(b, sizeof b, "R%d,%d%s,%d,%s%08X", static_cast<int>(r->m_nSize), static_cast<int>(r->m_nWidth),
                    r->m_nWidthUnit ? "%" : "", r->m_nAlign, r->m_bNoShade ? "flat," : "", static_cast<unsigned>(r->m_color));
      n.text = b;
    }
    nodes.push_back(n);
    delete node;
  }
  bool EvalScript(const char* expression, std::string& out) override {
    // With no `script` set the evaluation is reported as failed and `out` is left untouched.
    if (!script) return false;
    out = script(expression);
    return true;
  }
  void Deferred(const char* handler, const char* attributes, const char* text) override {
    // Recorded among the nodes, so the order of handlers and content is checked too. Handler X
    // with attributes a=1 and text t gives "<X a=1 |t|>"; a null text drops the bars, an empty one
    // leaves "||".
    SeenNode n{0, 0, 0,
               std::string("<") + handler + (attributes && *attributes ? std::string(" ") + attributes : "") +
                   (text ? std::string(" |") + text + "|" : "") + ">",
               ""};
    nodes.push_back(n);
  }
  std::string (*script)(const char*) = nullptr;
  std::vector<SeenNode> nodes;
  // Atomic because a threaded parse may count the end on another thread than the one that reads
  // it.
  std::atomic<int> ends{0};

 protected:
  void OnEndOfData(int) override { ++ends; }
};

// One line a node: T"text" for text (with *b bold, *i italic, *e entity, *f fixed, ^ line
// start, @url for a link), B<count>/<key> for breaks, S for spaces.
inline std::string Show(const std::vector<SeenNode>& nodes) {
  std::string out;
  for (const SeenNode& n : nodes) {
    char buf[64];
    if (n.kind == 0) {
      out += n.text + " ";
      continue;
    }
    if (n.kind == HTM_KIND_BREAK) {
      // The low byte of the block word is the count and the next four bits the key: 0x0302 shows
      // as "B2/3".
      std::snprintf(buf, sizeof buf, "B%u/%u ", static_cast<unsigned>(n.block & 0xFF), static_cast<unsigned>((n.block >> 8) & 0xF));
      out += buf;
      continue;
    }
    if (n.kind == HTM_KIND_SPACE) {
      out += "S ";
      continue;
    }
    if (n.block & HTM_BLOCK_LINESTART) out += "^";
    // These kinds print their text bare, without quotes, style marks or link.
    if (n.kind == 0xC023 || n.kind == 0x8036 || n.kind == HTM_KIND_RULE || n.kind == 0x8035) {
      out += n.text + " ";
      continue;
    }
    out += "T\"" + n.text + "\"";
    if (n.chars & HTM_CHAR_BOLD) out += "*b";
    if (n.chars & HTM_CHAR_ITALIC) out += "*i";
    if (n.chars & HTM_CHAR_ENTITY) out += "*e";
    if (n.chars & HTM_CHAR_FIXED) out += "*f";
    if (!n.link.empty()) out += "@" + n.link;
    out += " ";
  }
  // Each entry added a trailing space; the last is dropped. With no nodes there is none, and
  // pop_back on an empty string is undefined.
  if (!out.empty()) out.pop_back();
  return out;
}

// The page parsed on the caller's thread (the stream filled and closed first).
inline std::string ParseNow(const std::string& page, RecordingSink& sink, bool plain = false) {
  ParsePage(sink, page, [plain](CHtmParser& parser) {
    if (!plain) return;
    parser.m_bPlainText = 1;
    // Plain text is set up on the base entry of the inline stack, beneath anything the page
    // pushes. The raw mode goes in the upper half of the block word.
    HtmInlineEntry* base = parser.m_stack.Base();
    base->chars |= HTM_CHAR_FIXED;
    base->block |= HTM_BLOCK_KEEPWS | HTM_BLOCK_NOBREAK | (static_cast<DWORD>(HTM_RAW_DOCUMENT) << 16);
  });
  return Show(sink.nodes);
}

inline std::string ParseNow(const std::string& page) {
  RecordingSink sink;
  return ParseNow(page, sink);
}

// The page fed by a producer thread in blocks of `block` bytes to the parser's own thread.
inline std::string ParseThreaded(const std::string& page, size_t block, RecordingSink& sink) {
  CGenByteStream stream;
  auto* parser = new CHtmParser(&sink, &stream);
  parser->Start();
  // SetData takes a pointer to non-const bytes, so the blocks come from a private copy.
  std::string copy = page;
  // `block` must not be zero. Ten bytes in blocks of 4 go in as 4, 4 and 2; an empty page sends
  // only the end.
  for (size_t at = 0; at < copy.size(); at += block) {
    size_t n = copy.size() - at < block ? copy.size() - at : block;
    stream.SetData(reinterpret_cast<BYTE*>(copy.data() + at), static_cast<int>(n));
  }
  stream.SetEOF();
  // The parser holds pointers to the local stream and to the sink, so it is stopped and released
  // before the nodes are read and the stream goes out of scope.
  parser->Stop(1);
  parser->Release();
  return Show(sink.nodes);
}

struct PageCase {
  const char* page;
  const char* nodes;
};

// Each page parsed alone, its nodes as Show gives them.
inline void ExpectPages(const std::vector<PageCase>& cases) {
  for (const PageCase& c : cases) EXPECT_EQ(ParseNow(c.page), c.nodes) << "page: " << c.page;
}
