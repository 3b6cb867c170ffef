// The small tag scanner of fetched pages: a character at a time, its state carried from block
// to block, it finds the title, the base URL and the link values of the tags the link kinds ask
// for.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace deepskiff {

// Link kinds (bits of an entry).
enum LinkKind { kLinkAnchor = 1, kLinkImage = 2, kLinkBackground = 4, kLinkMeta = 8, kLinkFrame = 16 };

class CTagScanner {
 public:
  // A found value (a meta row's refresh target already taken out), the current base URL and the
  // row's kind; false stops the scan (the crawl was cancelled).
  using Handler = std::function<bool(const std::string& value, const std::string& base, int kind)>;

  CTagScanner(int linkKinds, std::string pageUrl, Handler handler);
  // False when the handler stopped the scan.
  bool Feed(const char* data, size_t count);
  // The title text collected so far, trimmed.
  std::string Title() const;
  const std::string& Base() const { return base_; }

 private:
  struct Row {
    const char* tag;
    const char* attribute;
    int kind;
  };
  bool Step(char c);
  bool EndValue();

  std::vector<Row> rows_;
  Handler handler_;
  std::string base_;
  int state_ = 0;
  int skip_ = 0;
  size_t first_ = 0, row_ = 0, attrAt_ = 0;
  std::string name_, value_, titleText_, title_;
  char quote_ = 0;
  bool stopped_ = false;
};

}  // namespace deepskiff
