// Stored logins: the shared store every process of one application sees, the registry store
// for logins the user asked to keep, and the Authorization encodings.
#pragma once

#include "accessdesk/accessdesk.h"

namespace accessdesk::login {

// exact: only a login of that very realm (case ignored); otherwise any login of the host
// serves when the realm has none.
BOOL Find(const char* host, const char* realm, CAccString& user, CAccString& password, int type, bool exact);
// Always TRUE; scheme "Basic" and realm empty unless the value names others.
BOOL ParseAuthenticate(const char* value, CAccString& scheme, CAccString& realm);
BOOL GetEncipheredBodySize(const char* body, uint32_t* size);
BOOL EncipherFormBody(const char* password, const char* body, uint32_t length, BYTE* out, uint32_t* outLength);
// Overwrites a text that held a secret before it is dropped.
void Scrub(CAccString& s);
// At library unload: the shared store's view is unmapped and its mutex closed.
void CloseStore();

}  // namespace accessdesk::login
