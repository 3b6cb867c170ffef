// A chain sink that also makes the elements of IMG tags (whose images never load) and of named
// anchors, so that whole pages reach the object blocks headless.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

#include "pagekit/genbuffer.h"
#include "pagepane/htmattr.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmlayout.h"
#include "pagepane/htmparser.h"

class CObjectPageSink : public CHtmChainSink {
 public:
  // Tables are built when a store is named.
  CHtmBlockStore* TableStore() override { return tableStore_; }
  void SetTableStore(CHtmBlockStore* store) { tableStore_ = store; }
  void Deferred(const char* handler, const char* attributes, const char*) override {
    if (!parser_ || !handler) return;
    if (std::strcmp(handler, "image") == 0) {
      std::string source, name;
      bool hasSource = false;
      parser_->AddNode(HtmImageFromTag(parser_, attributes, &source, &hasSource, &name), 0);
    } else if (std::strcmp(handler, "anchor") == 0) {
      std::string text = attributes ? attributes : "", name;
      char* cursor = text.data();
      for (int more = 1; more;) {
        char *attr = nullptr, *value = nullptr;
        more = HtmParseAttribute(cursor, attr, value);
        if (!attr) break;
        if (strcasecmp(attr, "name") == 0 && value && *value) name = value;
      }
      if (!name.empty()) parser_->AddNode(new CHtmNamedAnchor(name.c_str()), 0);
    }
  }
  // Parses a whole page (Shift-JIS) on this thread.
  void Parse(const std::string& page) {
    CGenByteStream stream;
    std::string copy = page;
    if (!copy.empty()) stream.SetData(reinterpret_cast<BYTE*>(copy.data()), int(copy.size()));
    stream.SetEOF();
    parser_ = new CHtmParser(this, &stream);
    parser_->Run();
    parser_->Release();
    parser_ = nullptr;
  }

 private:
  CHtmParser* parser_ = nullptr;
  CHtmBlockStore* tableStore_ = nullptr;
};

// A block store with its root block and a page parsed for it, laid out at the root's width (or
// `width` when given).
struct LaidOutPage {
  CHtmBlockStore store;
  CObjectPageSink sink;
  std::unique_ptr<CHtmLayout> layout;
  ~LaidOutPage() { store.Close(); }
  bool Open(const std::string& page, int32_t width = 0) {
    if (!store.Open() || store.CreateRootBlock() == kHtmNone || !store.SelectBlock(store.Root())) return false;
    sink.Parse(page);
    layout = std::make_unique<CHtmLayout>(store);
    if (width) layout->ResizeRoot({0, 0, width, kHtmNone});
    return layout->LayoutRange(sink.First(), sink.Last(), true) >= 0;
  }
};

