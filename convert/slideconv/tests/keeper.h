// A presentation writer that keeps the pages it would save, for the figure tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "figdocwriter.h"
#include "figreader.h"
#include "figmodel/figmodel.h"

namespace slideconv::test {

// Any handle but none: the kept document goes nowhere.
inline const VesselHandle kNoSuchStorage = static_cast<VesselHandle>(0x7FFF);

class KeepingWriter : public CFigureDocWriter {
 public:
  explicit KeepingWriter(bool saves = true) : saves_(saves) {}
  std::vector<FigModelPage> pages;
  bool saved = false;
  // The pages are kept; the save answers as asked.
  int Save() override {
    saved = true;
    FigModelCollect(model, pageInfo, &pages);
    return saves_ ? 1 : 0;
  }

 private:
  bool saves_;
};

// What a reader's run on a document stream left: its result and the pages its writer kept.
struct Kept {
  int32_t result;
  bool saved;
  std::vector<FigModelPage> pages;
};
inline Kept RunKeeping(CFigureReaderBase& reader, const std::string& stream, bool saves = true) {
  auto w = std::make_unique<KeepingWriter>(saves);
  KeepingWriter* kept = w.get();
  reader.UseWriter(std::move(w));
  Kept k;
  k.result = reader.RunOnStream(stream, kNoSuchStorage);
  k.pages = kept->pages;
  k.saved = kept->saved;
  return k;
}

}  // namespace slideconv::test
