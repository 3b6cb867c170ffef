// The engine definition file, the engine's keys, and the query URL built from them.
#include <cstdlib>
#include <cstring>

#include "metaseek.h"
#include "win32/filesystem.h"

namespace metaseek {

// A pattern that fails to compile is no load error: the rule stays, and Finds returns false for
// every line.
CRule::CRule(const std::string& text) : pattern(text) { error = re.Compile(pattern.c_str()); }

bool CRule::Finds(const std::string& line) {
  if (error) return false;
  // The groups SubMatch reads are those of the latest search, so they must be taken before the
  // rule is tried on another line.
  re.SetString(line.data(), int(line.size()));
  return re.SearchFirst() == REGEXP_FOUND;
}

CEngine::CEngine(CEngineSet* set, const std::string& n) : owner(set), name(n) { root.number = nextScope++; }

// Only ASCII letters, digits, '_' and '-' pass, which keeps out dots, colons and path separators;
// an empty name fails.
bool CEngine::SafeName() const {
  if (name.empty()) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  return true;
}

namespace {

int Coding(const std::string& v) {
  if (v == "JIS") return 0;
  if (v == "EUC") return 1;
  if (v == "SJIS") return 2;
  return -1;
}

// H gives mode 1 and S mode 2 for ApplyOperator; any other letter keeps the old mode.
int ModeLetter(char c, int old) {
  if (c == 'H') return 1;
  if (c == 'S') return 2;
  return old;
}

// A key's position here is its case number in SetKey, so a key put in the middle shifts all that
// follow.
const char* const kKeys[] = {"CAPTION", "ACTION", "METHOD", "QUERY_CODING_SYSTEM", "KEYWORD", "CONDITION",
                             "AND",     "OR",     "COUNT",  "NUMBER",              "NAME",    "VALUE",
                             "RESULT_CODING_SYSTEM", "RULE", "BEGIN", "END",       "URL",     "TITLE",
                             "SUMMARY", "SCORE",  "TOTAL",  "BANNER"};

}  // namespace

// Takes one key of the definition file. The order of the lines matters, since RULE, END and the
// field keys act on the scope that is open at that moment. Unknown keys are ignored.
void CEngine::SetKey(const std::string& key, const std::string& value) {
  int number = -1;
  for (int i = 0; i < int(sizeof(kKeys) / sizeof(kKeys[0])); ++i)
    if (key == kKeys[i]) number = i;
  switch (number) {
    case 0: caption = value; break;
    case 1: action = value; break;
    case 2: method = value == "POST" ? 1 : 0; break;
    case 3: queryCoding = Coding(value); break;
    case 4: keywordParameter = value; break;
    case 5:
      // The first letter after the backslash sets the mode for "and", the second the one for "or":
      // "\HS" gives andMode 1 and orMode 2. Any other value is the name of a URL parameter.
      if (value.size() > 2 && value[0] == '\\') {
        andMode = ModeLetter(value[1], andMode);
        orMode = ModeLetter(value[2], orMode);
      } else {
        conditionParameter = value;
      }
      break;
    case 6: andValue = UrlEncode(value); break;
    case 7: orValue = UrlEncode(value); break;
    case 8: countParameter = value; break;
    case 9: numberList = value; break;
    case 10: parameters.emplace_back(value, std::nullopt); break;
    case 11:
      // A VALUE belongs to the latest NAME, and without one it is dropped.
      if (!parameters.empty()) parameters.back().second = UrlEncode(value);
      break;
    case 12: resultCoding = Coding(value); break;
    case 13: {
      auto rule = std::make_unique<CRule>(value);
      rule->number = nextRule++;
      current->rules.push_back(std::move(rule));
      break;
    }
    case 14: {
      // Nesting is bounded (the scopes are freed and walked recursively); a BEGIN past the
      // bound opens nothing, and its END closes nothing.
      if (current->depth >= kMaxScopeDepth) {
        ++ignoredBegins;
        break;
      }
      auto child = std::make_unique<CScope>();
      child->parent = current;
      child->depth = current->depth + 1;
      child->number = nextScope++;
      child->begin = std::make_unique<CRule>(value);
      child->begin->number = nextRule++;
      CScope* made = child.get();
      current->children.push_back(std::move(child));
      current = made;
      break;
    }
    case 15:
      // An END with no BEGIN open closes nothing: the root keeps no end rule (it could never
      // be taken) and stays current.
      if (ignoredBegins) {
        --ignoredBegins;
      } else if (current->parent) {
        current->end = std::make_unique<CRule>(value);
        current->end->number = nextRule++;
        current = current->parent;
      }
      break;
    case 16:
    case 17:
    case 18:
    case 19:
    case 20: {
      // Listed in the order of the keys 16 to 20, so that number - 16 picks the field.
      static const Field kOf[] = {kUrl, kTitle, kSummary, kScore, kTotal};
      CFieldRule& f = fields[kOf[number - 16]];
      f.scope = current;
      // The field is tied to the last RULE read in the open scope, so its key must come after that
      // rule. The pointer stays valid as the list grows, because the scope holds its rules by
      // unique_ptr.
      f.rule = current->rules.empty() ? nullptr : current->rules.back().get();
      f.sub = std::atoi(value.c_str());
      // "2+" means group 2, appended over several lines; "2" alone replaces the text at each
      // match.
      f.append = !value.empty() && value.back() == '+';
      break;
    }
    case 21: banner = value; break;
    default: break;
  }
}

// Returns false only if the file does not open; an empty file gives true and no lines. A line
// longer than the 1023 bytes fgets can take arrives as several entries.
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  const pel::win32::fs::UniqueStream owned(pel::win32::fs::OpenStream(path, "rb"));
  std::FILE* f = owned.get();
  if (!f) return false;
  char buf[1024];
  while (std::fgets(buf, sizeof buf, f)) {
    size_t n = std::strlen(buf);
    // The file is read in binary mode, so the CR of a CR LF ending is still there and is removed
    // as well.
    if (n && buf[n - 1] == '\n') --n;
    if (n && buf[n - 1] == '\r') --n;
    lines.emplace_back(buf, n);
  }
  return true;
}

// Each "[name]" line starts a new engine, and the key lines below it go to that engine; keys
// before the first section are skipped.
bool LoadEngineDefinitions(CEngineSet& set, const std::string& path) {
  std::vector<std::string> lines;
  if (!ReadLines(path, lines)) return false;
  CByteRegExp section, key;
  section.Compile("^\\[(.*)\\]");
  key.Compile("([A-Z_]+)=(.*)");
  CEngine* current = nullptr;
  for (const std::string& line : lines) {
    section.SetString(line.data(), int(line.size()));
    if (section.SearchFirst() == REGEXP_FOUND) {
      set.engines.push_back(std::make_unique<CEngine>(&set, line.substr(size_t(section.GetFoundPos(1)),
                                                                        size_t(section.GetFoundLen(1)))));
      current = set.engines.back().get();
      continue;
    }
    key.SetString(line.data(), int(line.size()));
    if (key.SearchFirst() == REGEXP_FOUND && current)
      current->SetKey(line.substr(size_t(key.GetFoundPos(1)), size_t(key.GetFoundLen(1))),
                      line.substr(size_t(key.GetFoundPos(2)), size_t(key.GetFoundLen(2))));
  }
  return true;
}

// A blank becomes "%20", which ApplyOperator looks for as the gap between words.
std::string UrlEncode(std::string_view bytes) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char ch : bytes) {
    // Bytes above 127 may be negative as char, and hex[c >> 4] would then read outside the table.
    unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_') {
      out.push_back(char(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

namespace {

// from must not be empty, or the search would stop at the same place forever. Inserted text is not
// searched again, so to may itself contain from.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
  std::string out;
  size_t at = 0;
  while (true) {
    size_t hit = text.find(from, at);
    if (hit == std::string::npos) break;
    out.append(text, at, hit - at);
    out += to;
    at = hit + from.size();
  }
  out.append(text, at, std::string::npos);
  return out;
}

}  // namespace

// With the operator "%2B" and the keyword "cat%20dog", mode 2 puts it in place of the gap,
// "cat%2Bdog", and mode 1 puts it before each word, "%2Bcat%20%2Bdog". Other modes leave the
// keyword alone.
std::string ApplyOperator(const CEngine& e, const std::string& keyword, int op) {
  const int mode = op == 1 ? e.orMode : e.andMode;
  const std::string value = (op == 1 ? e.orValue : e.andValue).value_or("");
  if (mode == 2) return ReplaceAll(keyword, "%20", value);
  if (mode == 1) {
    std::string with = "%20";
    with += value;
    std::string out = value;
    out += ReplaceAll(keyword, "%20", with);
    return out;
  }
  return keyword;
}

// Picks the first listed count that reaches n, so the list should ascend: from "10,20,50" a wish
// for 15 gives 20, and 100 gives the last, 50. An empty list or one starting with '*' allows any
// n.
int PickCount(int n, const Text& list) {
  if (!list || list->empty() || (*list)[0] == '*') return n;
  int last = n;
  size_t at = 0;
  while (at <= list->size()) {
    size_t comma = list->find(',', at);
    std::string item = list->substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    last = std::atoi(item.c_str());
    if (last >= n) return last;
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return last;
}

void BuildQueryUrl(CEngine& e, const std::string& encodedKeyword, int op, int count) {
  // Without an ACTION the URL starts with "(null)", which FetchUrl turns down because it is no
  // http: address.
  std::string url = e.action.value_or("(null)");
  url += "?";
  // The keyword and the operator values are already encoded; encoding them again here would turn
  // each '%' into "%25".
  const std::string keyword = ApplyOperator(e, encodedKeyword, op);
  if (e.keywordParameter) {
    url += *e.keywordParameter;
    url += "=";
    url += keyword;
  }
  if (e.conditionParameter) {
    url += "&";
    url += *e.conditionParameter;
    url += "=";
    url += (op == 1 ? e.orValue : e.andValue).value_or("");
  }
  if (e.countParameter) {
    url += "&";
    url += *e.countParameter;
    url += "=";
    url += std::to_string(PickCount(count, e.numberList));
  }
  for (const auto& [name, value] : e.parameters) {
    url += "&";
    url += name;
    url += "=";
    // A NAME without a VALUE is still sent, as "name=".
    url += value.value_or("");
  }
  e.queryUrl = url;
}

}  // namespace metaseek
