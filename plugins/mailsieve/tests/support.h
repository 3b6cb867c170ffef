// The mail-store filters as their clients create them, over stores of mbox folders written
// with python3's mailbox module and the analyzer stand-ins that read them.
#pragma once

#include "providertest.h"

namespace mailtest {

using namespace providertest;

inline void SetStore(const char* client, const std::string& folder) { SetMailStore(client, folder); }

struct Registered : providertest::Registered {
  Registered() : providertest::Registered({"mailsieve-imail.so", "mailsieve-netscape.so", "mailsieve-quillmer.so"}) {}
};

}  // namespace mailtest
