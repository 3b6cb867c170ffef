// CMailStoreSystem, the mail-store filter's provider object.
#pragma once

#include "com/com.h"
#include "com/server.h"

namespace mailsieve {

pel::com::ServerModule& Module();
// A new root object (one reference); null without memory.
IUnknown* NewRoot();

// A message id as the document part of an address: "%", "/" and "#" would end or split it.
std::string EscapeMessageId(const std::string& id);
std::string UnescapeMessageId(const std::string& text);

}  // namespace mailsieve
