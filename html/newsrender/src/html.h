// Small text helpers of the renderer: HTML escaping, news: link targets, case-blind compares.
#pragma once

#include <string>
#include <string_view>

#include "win32/markup.h"

namespace nwr {

inline char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

inline std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerChar(c);
  return out;
}

inline bool StartsNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (LowerChar(s[i]) != LowerChar(prefix[i])) return false;
  return true;
}

// Byte-equal (the class library's string types make == of views ambiguous).
inline bool Same(std::string_view a, std::string_view b) { return a.compare(b) == 0; }

inline bool EqualsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && StartsNoCase(a, b); }

inline std::string Escape(std::string_view s) { return pel::markup::Escape(s); }

// A news: link target: what a URL cannot hold is percent-encoded, so the text can stand in a
// quoted attribute as it is.
inline std::string UrlText(std::string_view s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                std::string_view("-._~!$'()*+,;=:@/?").find(static_cast<char>(c)) != std::string_view::npos;
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

inline std::string Link(std::string_view target, const std::string& text) {
  return "<a href=\"news:" + UrlText(target) + "\">" + text + "</a>";
}

}  // namespace nwr
