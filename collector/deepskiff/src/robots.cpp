#include "robots.h"

#include <cctype>

namespace deepskiff {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

void RobotsRules::Parse(std::string_view text) {
  if (text.size() > kLimit) text = text.substr(0, kLimit);
  // Groups: user-agent lines in a row, then their rules. Ours is the group that names the
  // collector, else those of "*" (several groups of one name count as one).
  std::vector<Rule> mine, any;
  bool inAgents = false, forMe = false, forAny = false;
  while (!text.empty()) {
    size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    const size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string key = Lower(Trim(line.substr(0, colon)));
    const std::string_view value = Trim(line.substr(colon + 1));
    if (key == "user-agent") {
      if (!inAgents) forMe = forAny = false;
      inAgents = true;
      const std::string agent = Lower(value);
      if (agent == "*") forAny = true;
      else if (agent == kAgent || agent.rfind(std::string(kAgent) + "/", 0) == 0) forMe = true;
      continue;
    }
    if (key != "allow" && key != "disallow") continue;
    inAgents = false;
    if (value.empty()) continue;  // "Disallow:" with nothing forbids nothing
    const Rule rule{key == "allow", std::string(value)};
    if (forMe) mine.push_back(rule);
    if (forAny) any.push_back(rule);
  }
  rules_ = mine.empty() ? any : mine;
}

bool RobotsRules::Matches(std::string_view pattern, std::string_view path) {
  const bool anchored = !pattern.empty() && pattern.back() == '$';
  if (anchored) pattern.remove_suffix(1);
  // Pieces between stars, each found in order; the first at the start, with "$" the last at the end.
  size_t at = 0;
  bool first = true;
  while (true) {
    const size_t star = pattern.find('*');
    const std::string_view piece = pattern.substr(0, star);
    if (first) {
      if (path.substr(0, piece.size()) != piece) return false;
      at = piece.size();
    } else if (star == std::string_view::npos && anchored) {
      if (path.size() < at + piece.size() || path.substr(path.size() - piece.size()) != piece) return false;
      return true;
    } else {
      const size_t found = path.find(piece, at);
      if (found == std::string_view::npos) return false;
      at = found + piece.size();
    }
    if (star == std::string_view::npos) return !anchored || at == path.size();
    pattern.remove_prefix(star + 1);
    first = false;
  }
}

bool RobotsRules::Allowed(std::string_view path) const {
  const Rule* best = nullptr;
  for (const Rule& r : rules_) {
    if (!Matches(r.pattern, path)) continue;
    if (!best || r.pattern.size() > best->pattern.size() || (r.pattern.size() == best->pattern.size() && r.allow))
      best = &r;
  }
  return !best || best->allow;
}

}  // namespace deepskiff
