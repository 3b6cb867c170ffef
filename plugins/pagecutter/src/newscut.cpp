// CHFNewsCut: the exported class; every method forwards to the engine.
#include "engine.h"

CHFNewsCut::CHFNewsCut() = default;

CHFNewsCut::~CHFNewsCut() { delete engine_; }

int CHFNewsCut::Init(const char* definitionFile, const char* prefix) {
  if (!engine_) engine_ = new CHFNewsCutEngine;
  return engine_->Init(definitionFile, prefix);
}

int CHFNewsCut::GetSectionList(std::vector<std::string>* names) {
  if (!engine_) {
    if (names) names->clear();
    return 0;
  }
  return engine_->GetSectionList(names);
}

int CHFNewsCut::StartCut(const char* document, const char* outputOrText, const char* section, std::string* chosen) {
  if (!engine_) return -1;
  return engine_->StartCut(document, outputOrText, section, chosen);
}

int CHFNewsCut::Cut(std::string* itemFile) {
  if (!itemFile) return 0;
  return Cut(itemFile, nullptr);
}

int CHFNewsCut::Cut(std::string* itemFile, std::string* text) {
  if (!engine_ || (!itemFile && !text)) return 0;
  return engine_->Cut(itemFile, text);
}

int CHFNewsCut::EndCut() { return engine_ ? engine_->EndCut() : 1; }

long CHFNewsCut::GetErrorCode(long* line) {
  if (!engine_) {
    if (line) *line = 0;
    return 0;
  }
  return engine_->GetErrorCode(line);
}

int CHFNewsCut::GetSystemChangeWord(std::vector<std::string>& find, std::vector<std::string>& replace) {
  if (!engine_) {
    find.clear();
    replace.clear();
    return 0;
  }
  return engine_->GetSystemChangeWord(find, replace);
}
