#include "publicsuffix.h"

#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "internal.h"
#include "win32/filesystem.h"

namespace accessdesk::suffix {

namespace {

constexpr char kPackageList[] = "/usr/share/publicsuffix/public_suffix_list.dat";

struct Rules {
  bool loaded = false;  // false: the built-in rule
  std::unordered_set<std::string> plain, wildcard, exception;  // wildcard: "ck" for "*.ck"
};

struct State {
  std::mutex lock;
  std::string file = kPackageList;
  std::shared_ptr<const Rules> rules;
};

State& S() {
  static auto* s = accessdesk::detail::KeptUntilUnload(new State);  // loader threads may ask while the process ends
  return *s;
}

// A label of UTF-8 text in the ASCII form that host names carry ("公司" → "xn--55qx5d").
std::string Punycode(std::string_view utf8) {
  std::vector<uint32_t> points;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    uint32_t cp = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
    for (int k = 1; k <= extra && i + static_cast<size_t>(k) < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
    points.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  constexpr uint32_t kBase = 36, kTmin = 1, kTmax = 26, kSkew = 38, kDamp = 700;
  auto digit = [](uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + d - 26); };
  auto adapt = [](uint32_t delta, uint32_t count, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / count;
    uint32_t k = 0;
    for (; delta > ((kBase - kTmin) * kTmax) / 2; k += kBase) delta /= kBase - kTmin;
    return k + (kBase - kTmin + 1) * delta / (delta + kSkew);
  };
  std::string out;
  for (uint32_t cp : points)
    if (cp < 0x80) out += static_cast<char>(cp);
  const uint32_t basic = static_cast<uint32_t>(out.size());
  if (basic == points.size()) return out;
  if (basic) out += '-';
  uint32_t n = 0x80, delta = 0, bias = 72, handled = basic;
  while (handled < points.size()) {
    uint32_t m = 0xFFFFFFFFu;
    for (uint32_t cp : points)
      if (cp >= n && cp < m) m = cp;
    delta += (m - n) * (handled + 1);
    n = m;
    for (uint32_t cp : points) {
      if (cp < n) ++delta;
      if (cp != n) continue;
      uint32_t q = delta;
      for (uint32_t k = kBase;; k += kBase) {
        const uint32_t t = k <= bias ? kTmin : k >= bias + kTmax ? kTmax : k - bias;
        if (q < t) break;
        out += digit(t + (q - t) % (kBase - t));
        q = (q - t) / (kBase - t);
      }
      out += digit(q);
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return "xn--" + out;
}

// A rule with labels of other scripts also in the form hosts are written in.
std::string AsciiForm(const std::string& rule) {
  std::string out;
  for (size_t at = 0; at <= rule.size();) {
    size_t dot = rule.find('.', at);
    if (dot == std::string::npos) dot = rule.size();
    const std::string_view label = std::string_view(rule).substr(at, dot - at);
    bool ascii = true;
    for (char c : label) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!out.empty() || at > 0) out += '.';
    out += ascii ? std::string(label) : Punycode(label);
    at = dot + 1;
  }
  return out;
}

std::shared_ptr<const Rules> Load(const std::string& file) {
  auto rules = std::make_shared<Rules>();
  auto text = pel::win32::fs::ReadWholeFile(file, 16u << 20);
  if (!text) return rules;
  std::string_view all(*text);
  while (!all.empty()) {
    const size_t lf = all.find('\n');
    std::string_view line = all.substr(0, lf);
    all = lf == std::string_view::npos ? std::string_view() : all.substr(lf + 1);
    // A rule is the line's first word; comments start with "//".
    const size_t end = line.find_first_of(" \t\r");
    if (end != std::string_view::npos) line = line.substr(0, end);
    if (line.empty() || line.substr(0, 2) == "//") continue;
    std::string rule;
    for (char c : line) rule += detail::LowerAscii(c);
    auto& set = rule[0] == '!' ? rules->exception : rule.compare(0, 2, "*.") == 0 ? rules->wildcard : rules->plain;
    rule.erase(0, rule[0] == '!' ? 1 : rule.compare(0, 2, "*.") == 0 ? 2 : 0);
    set.insert(rule);
    const std::string ascii = AsciiForm(rule);
    if (ascii != rule) set.insert(ascii);
  }
  rules->loaded = !rules->plain.empty();
  return rules;
}

std::shared_ptr<const Rules> Current() {
  State& s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!s.rules) s.rules = Load(s.file);
  return s.rules;
}

bool Letters(std::string_view label) {
  for (char c : label)
    if (!(c >= 'a' && c <= 'z')) return false;
  return !label.empty();
}

}  // namespace

std::string PublicSuffixOf(const std::string& host) {
  std::string h = host;
  while (!h.empty() && h.back() == '.') h.pop_back();
  if (h.empty()) return {};
  auto rules = Current();
  if (!rules->loaded) {
    // One label; or two whose last is a country code (co.jp, com.au): taken as registries.
    const size_t last = h.rfind('.');
    if (last == std::string::npos) return h;
    const std::string_view tld = std::string_view(h).substr(last + 1);
    const size_t before = h.rfind('.', last - 1 < h.size() ? last - 1 : 0);
    if (tld.size() == 2 && Letters(tld) && last > 0) return before == std::string::npos ? h : h.substr(before + 1);
    return std::string(tld);
  }
  // The longest matching rule wins, an exception rule over all; with none, the last label.
  std::string best = h.substr(h.rfind('.') == std::string::npos ? 0 : h.rfind('.') + 1);
  for (size_t at = 0;;) {
    const std::string candidate = h.substr(at);
    const size_t dot = candidate.find('.');
    const std::string parent = dot == std::string::npos ? std::string() : candidate.substr(dot + 1);
    if (rules->exception.count(candidate)) return parent;
    if (rules->plain.count(candidate) || (!parent.empty() && rules->wildcard.count(parent))) {
      if (candidate.size() > best.size()) best = candidate;
      break;  // every later candidate is shorter
    }
    if (dot == std::string::npos) break;
    at += dot + 1;
  }
  return best;
}

bool IsPublicSuffix(const std::string& domain) {
  std::string d;
  for (char c : domain) d += detail::LowerAscii(c);
  while (!d.empty() && d.front() == '.') d.erase(0, 1);
  while (!d.empty() && d.back() == '.') d.pop_back();
  return !d.empty() && PublicSuffixOf(d) == d;
}

bool IsAddressLiteral(const std::string& host) {
  if (!host.empty() && host.front() == '[') return true;
  int dots = 0;
  for (char c : host) {
    if (c == '.') ++dots;
    else if (!detail::IsDigit(c)) return false;
  }
  return !host.empty() && dots <= 3;  // also the short forms "127.1" and "2130706433"
}

void SetSuffixListFile(const std::string& path) {
  State& s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  s.file = path.empty() ? kPackageList : path;
  s.rules.reset();
}

}  // namespace accessdesk::suffix
