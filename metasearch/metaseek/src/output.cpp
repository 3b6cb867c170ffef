// The merged output in its three forms, the banner files and the report.
//
// Titles, summaries and addresses come from pages anyone can write: in the bookmark and HTML
// forms they are escaped, so that a page cannot put markup or script into the output.
#include <ctime>

#include "metaseek.h"
#include "win32/filesystem.h"
#include "win32/markup.h"

namespace metaseek {

namespace {

const char* Or(const Text& t) { return t ? t->c_str() : "(null)"; }

std::string Esc(const Text& t) { return t ? EscapeMarkup(*t) : std::string("(null)"); }

std::string CsvClean(const Text& t) {
  if (!t) return "(null)";
  std::string out;
  for (char c : *t) {
    unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 0x01 && u <= 0x1F) || c == '"') continue;
    out.push_back(c);
  }
  return out;
}

void Header(std::FILE* out, int form, const std::string& keyword) {
  const std::string k = form == 1 ? keyword : EscapeMarkup(keyword);
  if (form == 1) {
    std::fprintf(out, "# KEYWORD=\"%s\"\n# ENGINE, URL, SCORE, TITLE\n", k.c_str());
  } else if (form == 2) {
    std::fprintf(out, "<html> <head>\n<title> Meta Search for \"%s\"</title>\n</head>\n\n<body>\n<h1> Meta Search for \"%s\"</h1>\n<dl>\n",
                 k.c_str(), k.c_str());
  } else {
    std::fprintf(out,
                 "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<!-- This is an automatically generated file.\n"
                 "It will be read and overwritten.\nDo Not Edit! -->\n<TITLE>Bookmarks for \"%s\"</TITLE>\n"
                 "<H1>Bookmarks for \"%s\"</H1>\n\n<DL><p>\n\n",
                 k.c_str(), k.c_str());
  }
}

void Trailer(std::FILE* out, int form) {
  if (form == 0) std::fputs("</DL><p>\n", out);
  if (form == 2) std::fputs("</dl> <hr>\n</body> </html>\n", out);
}

void WriteResult(std::FILE* out, int form, const CResult& r) {
  if (form == 1) {
    std::fprintf(out, "\"%s\", \"%s\", \"%d\", \"%s\", \"%s\"\n", r.engine->name.c_str(), Or(r.url), r.score,
                 CsvClean(r.title).c_str(), CsvClean(r.summary).c_str());
  } else if (form == 2) {
    const std::string url = Esc(r.url);
    std::fprintf(out, "<dt> <a href=\"%s\">%s</a>\n<font size=-1> score:%d</font>\n<dd> <font size=-2> <a href=\"%s\">%s</a></font>\n",
                 url.c_str(), Esc(r.title).c_str(), r.score, url.c_str(), url.c_str());
    if (r.summary) std::fprintf(out, "<dd> <font size=-1>%s</font>", EscapeMarkup(*r.summary).c_str());
    std::fputs("\n", out);
  } else {
    unsigned long now = static_cast<unsigned long>(std::time(nullptr));
    std::fprintf(out, "        <DT><A HREF=\"%s\" ADD_DATE=\"%lu\" LAST_VISIT=\"%lu\" LAST_MODIFIED=\"%lu\">%s</A>\n",
                 Esc(r.url).c_str(), now, now, now, Esc(r.title).c_str());
  }
}

void WriteGroup(std::FILE* out, int form, const CEngine& e) {
  if (form == 0) std::fprintf(out, "    <DT><H3 ADD_DATE=\"906693943\">%s</H3>\n    <DL><p>\n", Esc(e.caption).c_str());
  if (form == 2) {
    std::fprintf(out, "<dt> <font size=+1><b> %s</b></font>\n", Esc(e.caption).c_str());
    if (e.totalHits >= 0) std::fprintf(out, "<font size=-1> (%d HITS) </font>\n", e.totalHits);
    std::fputs("<dl>\n", out);
  }
  for (const CResult& r : e.results) WriteResult(out, form, r);
  if (form == 0) std::fputs("    </DL><p>\n", out);
  if (form == 2) std::fputs("</dl>\n", out);
  if (form == 1 && !e.results.empty()) std::fprintf(out, "URL=%s\n", Or(e.queryUrl));
}

// The merge tree: written before-subtree, node, after-subtree; a node's "before" side holds
// keys greater than its own, so the order is descending.
struct Node {
  const CResult* result;
  std::unique_ptr<Node> before, after;
};

bool Smaller(const CResult& node, const CResult& added, int sortKey) {
  if (sortKey == 2) return node.score < added.score;
  const std::string& a = node.url ? *node.url : std::string();
  const std::string& b = added.url ? *added.url : std::string();
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) return static_cast<signed char>(a[i]) < static_cast<signed char>(b[i]);
  return false;  // one is a prefix of the other: not smaller
}

void Insert(std::unique_ptr<Node>& root, const CResult* r, int sortKey) {
  std::unique_ptr<Node>* at = &root;
  while (*at) {
    Node& n = **at;
    if (n.result->url == r->url) return;
    at = Smaller(*n.result, *r, sortKey) ? &n.before : &n.after;
  }
  *at = std::make_unique<Node>(Node{r, nullptr, nullptr});
}

void WriteTree(std::FILE* out, int form, const Node* n) {
  // An explicit stack: the tree of a long sorted run is a list.
  std::vector<const Node*> stack;
  while (n || !stack.empty()) {
    while (n) {
      stack.push_back(n);
      n = n->before.get();
    }
    n = stack.back();
    stack.pop_back();
    WriteResult(out, form, *n->result);
    n = n->after.get();
  }
}

void FreeTree(std::unique_ptr<Node>& root) {
  std::vector<std::unique_ptr<Node>> stack;
  if (root) stack.push_back(std::move(root));
  while (!stack.empty()) {
    std::unique_ptr<Node> n = std::move(stack.back());
    stack.pop_back();
    if (n->before) stack.push_back(std::move(n->before));
    if (n->after) stack.push_back(std::move(n->after));
  }
}

}  // namespace

std::string EscapeMarkup(const std::string& text) { return pel::markup::Escape(text); }

void WriteOutput(std::FILE* out, const std::string& keyword, CEngineSet& set, const std::vector<std::string>& names) {
  if (!out) return;
  const int form = set.outputForm;
  Header(out, form, keyword);
  if (!set.engines.empty()) {
    if (set.sortKey == 0) {
      // Each name at the place of its last -e; names are kept newest first.
      for (size_t i = names.size(); i-- > 0;) {
        bool later = false;
        for (size_t j = 0; j < i; ++j)
          if (names[j] == names[i]) later = true;
        if (later) continue;
        for (const auto& e : set.engines)
          if (e->enabled && e->Settled() && e->name == names[i]) {
            WriteGroup(out, form, *e);
            break;
          }
      }
    } else {
      std::unique_ptr<Node> root;
      for (const auto& e : set.engines)
        if (e->Settled())
          for (const CResult& r : e->results) Insert(root, &r, set.sortKey);
      WriteTree(out, form, root.get());
      FreeTree(root);
    }
  }
  Trailer(out, form);
}

void WriteBannerFiles(const std::string& folder, CEngineSet& set) {
  for (const auto& e : set.engines) {
    if (!e->enabled || !e->Settled() || e->bannerData.Empty() || !e->SafeName()) continue;
    std::string path = folder;
    path += "\\";
    path += e->name;
    path += ".tmp";
    pel::win32::fs::WriteWholeFile(path, e->bannerData.Whole());
  }
}

namespace {

void EmitScope(std::FILE* out, const CScope* sc) {
  std::fprintf(out, "SCOPE(%d)=\n", sc->number);
  if (sc->begin) std::fprintf(out, "BEGIN=%s\n", sc->begin->pattern.c_str());
  for (const auto& r : sc->rules) {
    if (r->error) {
      const char* text = RegExpErrorText(r->error);
      std::fprintf(out, "REGEXP_ERROR=%s\n", text ? text : "(null)");
    }
    std::fprintf(out, "REGEXP(%d)=%s\n", r->number, r->pattern.c_str());
  }
  if (sc->end) std::fprintf(out, "END=%s\n", sc->end->pattern.c_str());
}

// For a scope: its first child's subtree, then its next sibling's, then the scope itself. The
// siblings are linked first-defined first, each later one inserted right after it (c1, cN, ...,
// c2). Walked with a stack of its own: definition files can nest deeply.
void WriteScope(std::FILE* out, const CScope* root) {
  struct Item {
    const CScope* scope;
    size_t index;  // among its parent's children
    int stage;
  };
  auto next = [](const CScope* s, size_t index) -> std::pair<const CScope*, size_t> {
    if (!s->parent) return {nullptr, 0};
    const auto& kids = s->parent->children;
    if (index == 0) return kids.size() > 1 ? std::make_pair(kids.back().get(), kids.size() - 1) : std::make_pair(nullptr, size_t(0));
    if (index == 1) return {nullptr, 0};
    return {kids[index - 1].get(), index - 1};
  };
  std::vector<Item> stack{{root, 0, 0}};
  while (!stack.empty()) {
    Item& top = stack.back();
    if (top.stage == 0) {
      top.stage = 1;
      if (!top.scope->children.empty()) stack.push_back({top.scope->children[0].get(), 0, 0});
      continue;
    }
    if (top.stage == 1) {
      top.stage = 2;
      auto [sib, index] = next(top.scope, top.index);
      if (sib) stack.push_back({sib, index, 0});
      continue;
    }
    EmitScope(out, top.scope);
    stack.pop_back();
  }
}

}  // namespace

void WriteReport(std::FILE* out, CEngineSet& set) {
  if (!out) return;
  std::fputs("[generic]\n", out);
  set.report.Write(out);
  for (const auto& e : set.engines) {
    std::fprintf(out, "\n[%s]\nENABLE=%d\nURL=%s\n", e->name.c_str(), e->enabled, Or(e->queryUrl));
    if (!e->Settled()) {
      std::fputs("STATUS=TIMEOUT\n", out);
      continue;  // its thread still fills its fields
    }
    e->report.Write(out);
    if (e->verbosity >= 2) {
      std::fprintf(out, "CAPTION=%s\nACTION=%s\nMETHOD=%d\nQUERY_CODING_SYSTEM=%d\nKEYWORD=%s\nCOND=%s\nAND=%s\nOR=%s\nCOUNT=%s\nNUMBER=%s\n",
                   Or(e->caption), Or(e->action), e->method, e->queryCoding, Or(e->keywordParameter),
                   Or(e->conditionParameter), Or(e->andValue), Or(e->orValue), Or(e->countParameter),
                   Or(e->numberList));
      for (const auto& [name, value] : e->parameters) std::fprintf(out, "NAME=%s\nVALUE=%s\n", name.c_str(), Or(value));
      std::fprintf(out, "RESULT_CODING_SYSTEM=%d\n", e->resultCoding);
      WriteScope(out, &e->root);
      static const char* labels[] = {"URL= ", "TITLE=", "SCORE=", "SUMMARY=", "TOTAL="};
      static const Field order[] = {kUrl, kTitle, kScore, kSummary, kTotal};
      for (int i = 0; i < 5; ++i) {
        const CFieldRule& f = e->fields[order[i]];
        std::fprintf(out, "%sSCOPE(%d), REGEXP(%d), SUBSTR(%d), MULTI_LINE(%d)\n", labels[i],
                     f.scope ? f.scope->number : 0, f.rule ? f.rule->number : 0, f.sub, f.append ? 1 : 0);
      }
    }
    if (e->verbosity >= 3 && e->SafeName()) {
      std::string path = e->name;
      path += ".html";
      pel::win32::fs::WriteWholeFile(path, e->page.Whole());
    }
  }
}

}  // namespace metaseek
