// URL texts as the crawl engine compares and admits them.
#pragma once

#include <string>

namespace deepskiff {

// Trimmed, cut at the last '#', "/./" and "/../" resolved inside the path, the four character
// references decoded and doubled slashes of the path collapsed. Never longer than its input.
std::string NormalizeUrl(const std::string& url);
// A link value resolved against the base URL (trimmed, cut at its last '#', references decoded);
// empty when it cannot be resolved.
std::string NormalizeLink(const std::string& base, const std::string& link);
bool IsFetchableUrl(const std::string& url);  // http:// ftp:// gopher:// file://
bool IsAcceptedScheme(const std::string& url);  // http: ftp: gopher:
// Same scheme, host (without case) and port (the scheme's default when none is written).
bool IsSameSite(const std::string& pageUrl, const std::string& url);
bool IsUnderPage(const std::string& pageUrl, const std::string& url);
// The refresh target of a meta tag's content, lower-cased; empty when it names none.
std::string ExtractMetaRefreshUrl(const std::string& content);
// The four character references of link values replaced by their characters.
std::string DecodeReferences(const std::string& text);
std::string Trim(const std::string& text);
std::string Upper(std::string text);

}  // namespace deepskiff
