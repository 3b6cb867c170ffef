// html-dump [-b BLOCK] [--plain] [--url ADDRESS] [--stop-after MS] FILE
// A producer thread feeds FILE into a byte stream in blocks of BLOCK bytes (default 4096) while
// the parser thread reads it; every node that reaches the sink is printed as
//   kind=XXXX char=XXXXXXXX block=XXXXXXXX [link=URL] "text"
// then what the page set on its document (title, base, target, local base, refresh) and the end
// of the data as "FoundEOF(n)". ADDRESS is the page's own address (default file: and the
// file's path). Text is shown in UTF-8, other bytes as \xHH.
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "pagekit/genbuffer.h"
#include "pagepane/htmparser.h"
#include "win32/handles.h"
#include "win32/owned.h"
#include "win32/sync.h"
#include "win32/codepage.h"

namespace {

std::string Printable(const char* text) {
  std::string in(text ? text : "");
  std::string out;
  iconv_t cd = iconv_open("UTF-8", "CP932");
  size_t i = 0;
  while (i < in.size()) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    if (c == '\n') { out += "\\n"; ++i; continue; }
    if (c == '\t') { out += "\\t"; ++i; continue; }
    if (c == '\r') { out += "\\r"; ++i; continue; }
    if (c == '"' || c == '\\') { out += '\\'; out += static_cast<char>(c); ++i; continue; }
    if (c < 0x20 || c == 0x7F) { char b[8]; std::snprintf(b, sizeof b, "\\x%02X", c); out += b; ++i; continue; }
    if (c < 0x80) { out += static_cast<char>(c); ++i; continue; }
    size_t n = pel::cp932::IsLeadByte(c) ? 2 : 1;
    if (i + n > in.size()) n = 1;
    char src[2] = {in[i], n == 2 ? in[i + 1] : '\0'};
    char dst[16];
    char* sp = src;
    char* dp = dst;
    size_t sl = n, dl = sizeof dst;
    if (cd != reinterpret_cast<iconv_t>(-1) && iconv(cd, &sp, &sl, &dp, &dl) != static_cast<size_t>(-1) && sl == 0) {
      out.append(dst, static_cast<size_t>(dp - dst));
    } else {
      for (size_t k = 0; k < n; ++k) {
        char b[8];
        std::snprintf(b, sizeof b, "\\x%02X", static_cast<unsigned char>(in[i + k]));
        out += b;
      }
    }
    i += n;
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return out;
}

// The frameset records, one line each, nested ones indented.
void PrintFrameset(const HtmFramesetRecord& r, int depth) {
  std::printf("%*sframeset %s rows=%d cols=%d border=%d%s%s\n", depth * 2, "", r.orientation == 1 ? "split=rows" : "split=cols",
              r.rows, r.cols, r.borderWidth, r.noBorder ? " noborder" : "", r.implicit ? " grid-row" : "");
  for (const HtmFrameSize& e : r.sizes) {
    std::printf("%*s%d%s", depth * 2 + 2, "", e.value, e.kind == 1 ? "%" : e.kind == 2 ? "*" : "px");
    if (e.frame)
      std::printf(" frame name=\"%s\" src=%s scrolling=%d", Printable(e.frame->name.c_str()).c_str(),
                  e.frame->link ? Printable(e.frame->link->GetURL()).c_str() : "-", e.frame->scrolling);
    std::printf("\n");
    if (e.nested) PrintFrameset(*e.nested, depth + 2);
  }
}

class DumpSink : public CHtmDocContext {
 public:
  CGenByteStream* m_pStream = nullptr;
  void Deferred(const char* handler, const char* attributes, const char* text) override {
    std::printf("(%s%s%s", handler, attributes && *attributes ? " " : "", attributes ? Printable(attributes).c_str() : "");
    if (text) std::printf(" text=\"%s\"", Printable(text).c_str());
    std::printf(")\n");
  }
  void AppendNode(CHtmNode* node) override {
    std::printf("kind=%04X char=%08X block=%08X", static_cast<unsigned>(node->m_nKind),
                static_cast<unsigned>(node->GetCharWord()), static_cast<unsigned>(node->GetPackedWord()));
    if (auto* m = dynamic_cast<CHtmListMarker*>(node)) {
      std::printf(" marker=%d number=%d", m->GetStyle(), m->GetNumber());
    } else if (auto* e = dynamic_cast<CHtmElement*>(node)) {
      if (e->GetLink()) std::printf(" link=%s", Printable(e->GetLink()->GetURL()).c_str());
      std::printf(" \"%s\"", Printable(e->GetText()).c_str());
    } else if (auto* d = dynamic_cast<CHtmIndentNode*>(node)) {
      std::printf(" indent=%d", d->GetLevel());
    } else if (auto* r = dynamic_cast<CHtmRuleElement*>(node)) {
      std::printf(" size=%d width=%d%s align=%d%s color=%08X", static_cast<int>(r->m_nSize),
                  static_cast<int>(r->m_nWidth), r->m_nWidthUnit ? "%" : "", r->m_nAlign,
                  r->m_bNoShade ? " noshade" : "", static_cast<unsigned>(r->m_color));
    }
    std::printf("\n");
    delete node;
  }

 protected:
  void OnEndOfData(int reason) override {
    if (GetTitle()) std::printf("title \"%s\"\n", Printable(GetTitle()).c_str());
    if (!GetBaseURL().empty()) std::printf("base %s\n", Printable(GetBaseURL().c_str()).c_str());
    if (!GetBaseTarget().empty()) std::printf("target %s\n", Printable(GetBaseTarget().c_str()).c_str());
    if (!GetLocalBase().empty()) std::printf("local base %s\n", Printable(GetLocalBase().c_str()).c_str());
    if (GetRefreshLink())
      std::printf("refresh %d %s\n", GetRefreshDelay(), Printable(GetRefreshLink()->GetURL()).c_str());
    if (GetFrameset()) PrintFrameset(*GetFrameset(), 0);
    std::printf("FoundEOF(%d)\n", reason);
    std::fflush(stdout);
    if (m_pStream) m_pStream->SetEOF();  // the producer need not wait for a reader that is gone
  }
};

int Usage() {
  std::fprintf(stderr, "usage: html-dump [-b BLOCK] [--plain] [--url ADDRESS] [--stop-after MS] FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long block = 4096;
  long stopAfter = -1;
  bool plain = false;
  const char* path = nullptr;
  std::string url;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-b") && i + 1 < argc) {
      block = std::strtol(argv[++i], nullptr, 10);
    } else if (!std::strcmp(argv[i], "--plain")) {
      plain = true;
    } else if (!std::strcmp(argv[i], "--url") && i + 1 < argc) {
      url = argv[++i];
    } else if (!std::strcmp(argv[i], "--stop-after") && i + 1 < argc) {
      stopAfter = std::strtol(argv[++i], nullptr, 10);
    } else if (argv[i][0] == '-') {
      return Usage();
    } else {
      path = argv[i];
    }
  }
  if (!path || block < 1 || block > 0x1000000) return Usage();
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "html-dump: cannot read %s\n", path);
    return 1;
  }
  std::string page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

  DumpSink sink;
  sink.SetPageURL(url.empty() ? (std::string("file://") + path).c_str() : url.c_str());
  CGenByteStream stream;
  if (page.size() > static_cast<size_t>(stream.GetReserveSize()) - 0x10000) {
    std::fprintf(stderr, "html-dump: %s is larger than one stream carries\n", path);
    return 1;
  }
  sink.m_pStream = &stream;
  auto* parser = new CHtmParser(&sink, &stream);
  parser->m_bPlainText = plain ? 1 : 0;
  if (!parser->Start()) {
    std::fprintf(stderr, "html-dump: the parser thread did not start\n");
    parser->Release();
    return 1;
  }
  std::thread producer([&] {
    for (size_t at = 0; at < page.size(); at += static_cast<size_t>(block)) {
      if (sink.GetEndReason()) break;  // a frameset page ends before its data does
      size_t n = page.size() - at < static_cast<size_t>(block) ? page.size() - at : static_cast<size_t>(block);
      if (!stream.SetData(reinterpret_cast<BYTE*>(page.data() + at), static_cast<int>(n))) break;
    }
    if (stopAfter < 0) stream.SetEOF();
  });
  if (stopAfter >= 0) {
    // Stop while the parser may still wait for data.
    const pel::win32::UniqueHandle never(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    WaitForSingleObject(never.get(), static_cast<DWORD>(stopAfter));
    int ended = parser->Stop(1);
    std::printf("Stop(1) -> %d\n", ended);
  } else {
    producer.join();
    parser->Stop(1);
  }
  if (producer.joinable()) producer.join();
  parser->Release();
  std::fflush(stdout);
  return 0;
}
