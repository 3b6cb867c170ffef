// The log cutter as its clients create it: registered with regsvr, created by ProgID, with the
// definitions and the definition file it reads from the registry.
#pragma once

#include "providertest.h"

namespace logtest {

using namespace providertest;

inline void SetDefinition(const std::string& number, const std::string& folder, const std::string& extension,
                          const std::string& cutter) {
  SetLogDefinition(number, folder, extension, cutter);
}
inline void SetDefinitionFile(const std::string& path) { SetCutterFile(path); }

struct Registered : providertest::Registered {
  Registered() : providertest::Registered({"logsnip.so"}) {}
};

inline ComPtr<IStorageSystem> Create() { return providertest::Create(u"PL.PLSObjectHFLogCutter.1"); }

inline ComPtr<IStorageSystem> Open(const std::string& url, HRESULT expected = S_OK) {
  ComPtr<IStorageSystem> s = Create();
  if (s) {
    EXPECT_EQ(s->Open(Wide(url).c_str()), expected) << url;
  }
  return s;
}

}  // namespace logtest
