// A language file opened with its analyser's dictionary when one is named: the subcommands
// that analyse text share it.
#pragma once

#include <memory>
#include <string>

#include "lexicon/langspec.h"
#include "ovkit/osfile.h"

namespace nlptool {

class LanguageFiles {
 public:
  LanguageFiles(const std::string& lng, const std::string& dic) : lngFile_(lng.c_str(), 0, 0), language_(&lngFile_) {
    if (dic.empty()) return;
    dicFile_ = std::make_unique<orvane::OSFile>(dic.c_str(), 0, 0);
    dic_ = std::make_unique<orvane::JMorphDic>(dicFile_.get());
    language_.dictionary = dic_.get();
  }
  orvane::LanguageSpec& Language() { return language_; }

 private:
  orvane::OSFile lngFile_;
  orvane::LanguageSpec language_;
  std::unique_ptr<orvane::OSFile> dicFile_;
  std::unique_ptr<orvane::JMorphDic> dic_;
};

}  // namespace nlptool
