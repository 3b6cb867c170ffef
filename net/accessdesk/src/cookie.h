// The cookie store: Set-Cookie values taken by the policy, the Cookie header of requests, one
// table that every process of the user shares, Cookie.dat for cookies with an expiry.
#pragma once

#include "accessdesk/accessdesk.h"

namespace accessdesk::cookie {

// One pair of a Set-Cookie value: the position after it, or null when none follows.
const char* ParseAttribute(const char* at, CAccString& name, CAccString& value);
void AcceptSetCookie(const char* url, const char* header);
BOOL BuildCookieHeader(const char* url, CAccString& out);
// At library unload: the cookies with an expiry are saved when the table changed; the table is
// unmapped and its mutexes closed.
void CloseCookieData();

}  // namespace accessdesk::cookie
