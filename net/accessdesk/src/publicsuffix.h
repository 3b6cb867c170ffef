// The domains under which anyone may register a name ("com", "co.jp", "github.io"): no cookie
// may be set for them. The list is Debian's publicsuffix file, read once at run time; without
// it a built-in rule holds: one label, or two whose last is a two-letter country code.
#pragma once

#include <string>

namespace accessdesk::suffix {

// The public suffix of a lower-case host name ("" for an empty one).
std::string PublicSuffixOf(const std::string& host);
bool IsPublicSuffix(const std::string& domain);
// A dotted IPv4 address or a bracketed IPv6 one: matched only exactly, never by a domain.
bool IsAddressLiteral(const std::string& host);
// For tests: the list file to read from now on (the package's file when empty).
void SetSuffixListFile(const std::string& path);

}  // namespace accessdesk::suffix
