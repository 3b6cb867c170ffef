// CHFNewsCut: the exported class; every method forwards to the engine.
#include "engine.h"

namespace {

CString ToCString(const std::string& s) { return CString(s.data(), int(s.size())); }

void Fill(CStringArray* out, const std::vector<std::string>& items) {
  out->RemoveAll();
  for (const std::string& s : items) out->Add(ToCString(s));
}

}  // namespace

CHFNewsCut::CHFNewsCut() = default;

CHFNewsCut::~CHFNewsCut() { delete engine_; }

int CHFNewsCut::Init(const char* definitionFile, const char* prefix) {
  if (!engine_) engine_ = new CHFNewsCutEngine;
  return engine_->Init(definitionFile, prefix);
}

int CHFNewsCut::GetSectionList(CStringArray* names) {
  std::vector<std::string> list;
  int n = engine_ ? engine_->GetSectionList(&list) : 0;
  if (names) Fill(names, list);
  return n;
}

int CHFNewsCut::StartCut(const char* document, const char* outputOrText, const char* section, CString* chosen) {
  if (!engine_) return -1;
  std::string name;
  int r = engine_->StartCut(document, outputOrText, section, chosen ? &name : nullptr);
  if (chosen) *chosen = ToCString(name);
  return r;
}

int CHFNewsCut::Cut(CString* itemFile) {
  if (!itemFile) return 0;
  return Cut(itemFile, nullptr);
}

int CHFNewsCut::Cut(CString* itemFile, CString* text) {
  if (!engine_ || (!itemFile && !text)) return 0;
  std::string path, body;
  int r = engine_->Cut(itemFile ? &path : nullptr, itemFile ? nullptr : &body);
  if (itemFile) *itemFile = ToCString(path);
  if (text && !itemFile) *text = ToCString(body);
  return r;
}

int CHFNewsCut::EndCut() { return engine_ ? engine_->EndCut() : 1; }

long CHFNewsCut::GetErrorCode(long* line) {
  if (!engine_) {
    if (line) *line = 0;
    return 0;
  }
  return engine_->GetErrorCode(line);
}

int CHFNewsCut::GetSystemChangeWord(CStringArray& find, CStringArray& replace) {
  std::vector<std::string> f, r;
  int found = engine_ ? engine_->GetSystemChangeWord(f, r) : 0;
  Fill(&find, f);
  Fill(&replace, r);
  return found;
}
