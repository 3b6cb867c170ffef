#include "tagscanner.h"

#include <cstring>

#include "urltools.h"

namespace deepskiff {
namespace {

// Values and titles longer than this are cut: no page makes the scanner grow without end.
constexpr size_t kMaxValue = 8192;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
bool White(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

CTagScanner::CTagScanner(int linkKinds, std::string pageUrl, Handler handler)
    : handler_(std::move(handler)), base_(std::move(pageUrl)) {
  rows_.push_back({"title", "", 0});
  rows_.push_back({"base", "href", 0});
  if (linkKinds & kLinkAnchor) {
    rows_.push_back({"a", "href", kLinkAnchor});
    rows_.push_back({"area", "href", kLinkAnchor});
  }
  if (linkKinds & kLinkImage) {
    rows_.push_back({"img", "src", kLinkImage});
    rows_.push_back({"image", "src", kLinkImage});
  }
  if (linkKinds & kLinkBackground) rows_.push_back({"body", "background", kLinkBackground});
  if (linkKinds & kLinkMeta) rows_.push_back({"meta", "content", kLinkMeta});
  if (linkKinds & kLinkFrame) rows_.push_back({"frame", "src", kLinkFrame});
}

std::string CTagScanner::Title() const { return Trim(title_); }

bool CTagScanner::Feed(const char* data, size_t count) {
  for (size_t i = 0; i < count && !stopped_; ++i) Step(data[i]);
  return !stopped_;
}

bool CTagScanner::EndValue() {
  state_ = 0;
  if (value_.empty()) return true;
  const Row& r = rows_[row_];
  std::string value;
  value.swap(value_);
  if (!std::strcmp(r.tag, "base")) {
    base_ = value;
    return true;
  }
  if (!std::strcmp(r.tag, "meta")) {
    value = ExtractMetaRefreshUrl(value);
    if (value.empty()) return true;
  }
  if (!handler_(value, base_, r.kind)) stopped_ = true;
  return !stopped_;
}

bool CTagScanner::Step(char c) {
  switch (state_) {
    case 0:
      if (c == '<') state_ = 1;
      return true;
    case 1: {
      char l = Lower(c);
      for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].tag[0] == l) {
          first_ = i;
          name_.assign(1, l);
          state_ = 2;
          return true;
        }
      }
      state_ = 0;
      return true;
    }
    case 2:
      if (White(c) || c == '>') {
        state_ = 0;
        for (size_t i = first_; i < rows_.size(); ++i) {
          if (name_ != rows_[i].tag) continue;
          row_ = i;
          bool title = !std::strcmp(rows_[i].tag, "title");
          if (!title && c != '>') state_ = 4;
          if (title && c == '>') {
            titleText_.clear();
            state_ = 8;
          }
          break;
        }
        return true;
      }
      name_ += Lower(c);
      if (name_.size() >= 8) state_ = 0;
      return true;
    case 3:
      if (c == '>') {
        state_ = 0;
        return true;
      }
      switch (skip_) {
        case 1:
          if (White(c)) skip_ = 2;
          else if (c == '=') skip_ = 3;
          return true;
        case 2:
          if (c == '=') skip_ = 3;
          else if (!White(c)) break;  // done: the next attribute begins here
          return true;
        case 3:
          if (c == '"') skip_ = 5;
          else if (c == '\'') skip_ = 6;
          else if (!White(c)) skip_ = 4;
          return true;
        case 4:
          if (!White(c)) return true;
          break;
        default:
          if (c != (skip_ == 5 ? '"' : '\'')) return true;
          break;
      }
      state_ = 4;
      return Step(c);
    case 4:
      if (White(c)) return true;
      if (c == '>') {
        state_ = 0;
        return true;
      }
      attrAt_ = 0;
      state_ = 5;
      [[fallthrough]];
    case 5: {
      const char* attribute = rows_[row_].attribute;
      size_t length = std::strlen(attribute);
      if (attrAt_ < length) {
        if (Lower(c) == attribute[attrAt_]) {
          ++attrAt_;
          return true;
        }
        state_ = 3;
        skip_ = White(c) ? 2 : c == '=' ? 3 : 1;
        if (c == '>') state_ = 0;
        return true;
      }
      if (White(c)) return true;
      if (c == '=') {
        state_ = 6;
        return true;
      }
      if (c == '>') {
        state_ = 0;
        return true;
      }
      state_ = 3;
      skip_ = 1;
      return true;
    }
    case 6:
      if (White(c)) return true;
      value_.clear();
      if (c == '"' || c == '\'') {
        quote_ = c;
      } else {
        quote_ = 0;
        if (c == '>') return EndValue();
        value_ += c;
      }
      state_ = 7;
      return true;
    case 7:
      if (c == '>' || (quote_ && c == quote_) || (!quote_ && White(c))) return EndValue();
      if (value_.size() < kMaxValue) value_ += c;
      return true;
    case 8:
      if (c == '<') {
        title_ = titleText_;
        state_ = 0;
        return true;
      }
      if (titleText_.size() < kMaxValue) titleText_ += White(c) ? ' ' : c;
      return true;
  }
  state_ = 0;
  return true;
}

}  // namespace deepskiff
