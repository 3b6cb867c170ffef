// A site's robots.txt (RFC 9309): the rules of the group that names the collector, or of "*",
// and whether a path may be fetched under them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace deepskiff {

class RobotsRules {
 public:
  // The product token the collector's requests carry ("Lookwell/3.01").
  static constexpr const char* kAgent = "lookwell";
  // At most this much of a robots.txt is read (the RFC asks for at least 500 KiB).
  static constexpr size_t kLimit = 512 * 1024;

  // Takes the text of a robots.txt.
  void Parse(std::string_view text);
  // A site whose robots.txt could not be read for its server's fault (5xx): nothing may be
  // fetched there.
  void DisallowAll() {
    rules_.clear();
    rules_.push_back({false, "/"});
  }
  // The path with its query ("/a/b?c"): the longest rule that matches decides, Allow over
  // Disallow when they are as long; no rule allows.
  bool Allowed(std::string_view path) const;

 private:
  struct Rule {
    bool allow;
    std::string pattern;  // "*" any run of characters, a final "$" the end
  };
  static bool Matches(std::string_view pattern, std::string_view path);
  std::vector<Rule> rules_;
};

}  // namespace deepskiff
