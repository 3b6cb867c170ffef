#include "regtool/regtext.h"

#include <cstdio>
#include <memory>
#include <unordered_map>

#include "win32/codepage.h"
#include "win32/errors.h"

namespace pel::regtool {
namespace {

using registry::Key;
using registry::Value;

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

const char kHexDigits[] = "0123456789abcdef";

void AppendHexByte(std::string* out, unsigned char b) {
  out->push_back(kHexDigits[b >> 4]);
  out->push_back(kHexDigits[b & 15]);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends CP932 text as UTF-8. ASCII bytes for which `special` holds, and the bytes of every
// character without an exact round trip (invalid bytes, the duplicate codes of the vendor
// extensions), go through `escape`.
template <class Special, class Escape>
void AppendText(std::string* out, std::string_view text, Special special, Escape escape) {
  auto ascii = [&](unsigned char c) {
    if (special(c))
      escape(out, c);
    else
      out->push_back(static_cast<char>(c));
  };
  if (auto utf8 = cp932::ToUtf8(text); utf8 && cp932::FromUtf8(*utf8) == text) {
    // Every byte below 0x80 of the UTF-8 form is a character of its own.
    for (unsigned char c : *utf8) {
      if (c < 0x80)
        ascii(c);
      else
        out->push_back(static_cast<char>(c));
    }
    return;
  }
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t len = (cp932::IsLeadByte(c) && i + 1 < text.size()) ? 2 : 1;
    std::string_view ch = text.substr(i, len);
    i += len;
    if (c < 0x80) {
      ascii(c);
      continue;
    }
    auto utf8 = cp932::ToUtf8(ch);
    if (utf8 && cp932::FromUtf8(*utf8) == ch) {
      out->append(*utf8);
    } else {
      for (unsigned char b : ch) escape(out, b);
    }
  }
}

std::string Quote(std::string_view text) {
  std::string out = "\"";
  AppendText(
      &out, text, [](unsigned char c) { return c == '"' || c == '\\' || IsControl(c); },
      [](std::string* o, unsigned char c) {
        o->push_back('\\');
        if (c == '"' || c == '\\') {
          o->push_back(static_cast<char>(c));
        } else {
          o->push_back('x');
          AppendHexByte(o, c);
        }
      });
  out += '"';
  return out;
}

std::string EscapePathPart(std::string_view name) {
  std::string out;
  AppendText(
      &out, name, [](unsigned char c) { return c == '%' || c == ']' || c == '\\' || IsControl(c); },
      [](std::string* o, unsigned char c) {
        o->push_back('%');
        AppendHexByte(o, c);
      });
  return out;
}

std::string HexBytes(std::string_view data) {
  std::string out;
  for (size_t i = 0; i < data.size(); ++i) {
    if (i) out += ',';
    AppendHexByte(&out, static_cast<unsigned char>(data[i]));
  }
  return out;
}

// The texts of a REG_MULTI_SZ in the canonical form "a\0b\0\0" (or "\0" for none); false for
// any other form.
bool SplitMulti(std::string_view data, std::vector<std::string_view>* texts) {
  texts->clear();
  if (data == std::string_view("\0", 1)) return true;
  if (data.size() < 3 || data[data.size() - 1] != '\0' || data[data.size() - 2] != '\0') return false;
  std::string_view body = data.substr(0, data.size() - 1);
  size_t start = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\0') continue;
    if (i == start) return false;
    texts->push_back(body.substr(start, i - start));
    start = i + 1;
  }
  return true;
}

// One terminated text without other NULs.
bool IsPlainText(std::string_view data) {
  return !data.empty() && data.back() == '\0' && data.find('\0') == data.size() - 1;
}

std::string ValueData(const Value& v) {
  if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && IsPlainText(v.data))
    return (v.type == REG_EXPAND_SZ ? "expand:" : "") + Quote(v.data.substr(0, v.data.size() - 1));
  std::vector<std::string_view> texts;
  if (v.type == REG_MULTI_SZ && SplitMulti(v.data, &texts)) {
    std::string out = "multi:";
    for (size_t i = 0; i < texts.size(); ++i) out += (i ? "," : "") + Quote(texts[i]);
    return out;
  }
  if (v.type == REG_DWORD && v.data.size() == 4) {
    uint32_t n = 0;
    for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(v.data[i]);
    char buf[20];
    snprintf(buf, sizeof buf, "dword:%08x", n);
    return buf;
  }
  if (v.type == REG_BINARY) return "hex:" + HexBytes(v.data);
  char buf[24];
  snprintf(buf, sizeof buf, "hex(%x):", v.type);
  return buf + HexBytes(v.data);
}

void AppendKey(std::string* out, std::vector<std::string>* path, const Key& key) {
  *out += '\n';
  *out += KeyLine(*path, key.className);
  *out += '\n';
  for (const Value& v : key.values) {
    *out += ValueLine(v);
    *out += '\n';
  }
  for (const Key& sub : key.subkeys) {
    path->push_back(sub.name);
    AppendKey(out, path, sub);
    path->pop_back();
  }
}

// ---- Parsing ----

// A key being assembled, with indexes by name.
struct Node {
  Key key;
  std::vector<std::unique_ptr<Node>> children;
  std::unordered_map<std::string, Node*> childByName;
  std::unordered_map<std::string, size_t> valueByName;

  Node* Child(const std::string& name) {
    std::string fold = registry::FoldName(name);
    auto it = childByName.find(fold);
    if (it != childByName.end()) return it->second;
    children.push_back(std::make_unique<Node>());
    children.back()->key.name = name;
    return childByName[fold] = children.back().get();
  }

  void SetValue(Value v) {
    std::string fold = registry::FoldName(v.name);
    auto it = valueByName.find(fold);
    if (it != valueByName.end()) {
      Value& old = key.values[it->second];
      old.type = v.type;
      old.data = std::move(v.data);
      return;
    }
    valueByName[fold] = key.values.size();
    key.values.push_back(std::move(v));
  }

  // Depth is bounded by the parser, so the recursion is too.
  Key Take() {
    Key out = std::move(key);
    for (auto& child : children) out.subkeys.push_back(child->Take());
    return out;
  }
};

class Parser {
 public:
  explicit Parser(std::string_view line) : s_(line) {}

  bool AtEnd() const { return pos_ >= s_.size(); }
  std::string_view Rest() const { return s_.substr(pos_); }
  bool Eat(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  void SkipSpaces() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }

  // A quoted text into CP932.
  bool Quoted(std::string* out, std::string* error) {
    if (!Eat("\"")) return Fail(error, "expected a quoted text");
    std::string run;  // UTF-8 not yet converted
    out->clear();
    for (;;) {
      if (AtEnd()) return Fail(error, "unterminated text");
      char c = s_[pos_++];
      if (c == '"') break;
      if (c != '\\') {
        run += c;
        continue;
      }
      if (AtEnd()) return Fail(error, "unterminated text");
      char e = s_[pos_++];
      if (e == '\\' || e == '"') {
        run += e;
        continue;
      }
      int hi, lo;
      if (e != 'x' || pos_ + 2 > s_.size() || (hi = HexValue(s_[pos_])) < 0 || (lo = HexValue(s_[pos_ + 1])) < 0)
        return Fail(error, "bad escape in text");
      pos_ += 2;
      if (!Flush(&run, out, error)) return false;
      out->push_back(static_cast<char>(hi * 16 + lo));
    }
    return Flush(&run, out, error);
  }

  // Bytes as "01,02,ff" up to the end.
  bool Bytes(std::string* out, std::string* error) {
    out->clear();
    SkipSpaces();
    if (AtEnd()) return true;
    for (;;) {
      int hi, lo;
      if (pos_ + 2 > s_.size() || (hi = HexValue(s_[pos_])) < 0 || (lo = HexValue(s_[pos_ + 1])) < 0)
        return Fail(error, "bad hex byte");
      pos_ += 2;
      out->push_back(static_cast<char>(hi * 16 + lo));
      SkipSpaces();
      if (AtEnd()) return true;
      if (!Eat(",")) return Fail(error, "expected ',' between bytes");
      SkipSpaces();
    }
  }

  // Up to eight hex digits.
  bool HexNumber(uint32_t* value, std::string* error) {
    size_t digits = 0;
    *value = 0;
    while (!AtEnd() && HexValue(s_[pos_]) >= 0 && digits < 9) {
      *value = (*value << 4) | static_cast<uint32_t>(HexValue(s_[pos_++]));
      ++digits;
    }
    if (digits == 0 || digits > 8) return Fail(error, "bad hex number");
    return true;
  }

  static bool Fail(std::string* error, const char* what) {
    *error = what;
    return false;
  }

 private:
  static bool Flush(std::string* run, std::string* out, std::string* error) {
    if (run->empty()) return true;
    auto cp = cp932::FromUtf8(*run);
    if (!cp) return Fail(error, "text that CP932 cannot hold");
    *out += *cp;
    run->clear();
    return true;
  }

  std::string_view s_;
  size_t pos_ = 0;
};

// One key name of a path, %HH escapes resolved.
bool PathPart(std::string_view text, std::string* out, std::string* error) {
  std::string run;
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      run += text[i];
      continue;
    }
    int hi, lo;
    if (i + 2 >= text.size() + 0 || (hi = HexValue(text[i + 1])) < 0 || (lo = HexValue(text[i + 2])) < 0)
      return Parser::Fail(error, "bad % escape in key name");
    if (!run.empty()) {
      auto cp = cp932::FromUtf8(run);
      if (!cp) return Parser::Fail(error, "key name that CP932 cannot hold");
      *out += *cp;
      run.clear();
    }
    out->push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  if (!run.empty()) {
    auto cp = cp932::FromUtf8(run);
    if (!cp) return Parser::Fail(error, "key name that CP932 cannot hold");
    *out += *cp;
  }
  if (out->empty()) return Parser::Fail(error, "empty key name");
  if (registry::NameChars(*out) > registry::kMaxKeyNameChars) return Parser::Fail(error, "key name too long");
  for (size_t i = 0; i < out->size(); ++i) {
    if (cp932::IsLeadByte(static_cast<unsigned char>((*out)[i])) && i + 1 < out->size())
      ++i;
    else if ((*out)[i] == '\\')
      return Parser::Fail(error, "backslash in key name");
  }
  return true;
}

// "[path] class=..." into the node it names.
bool KeyLineInto(std::string_view line, std::vector<RootTree>* roots,
                 std::vector<std::unique_ptr<Node>>* rootNodes, Node** node, std::string* error) {
  size_t close = line.find(']');
  if (close == std::string_view::npos) return Parser::Fail(error, "missing ']'");
  std::string_view path = line.substr(1, close - 1);
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    size_t slash = path.find('\\', start);
    parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  HKEY root = registry::RootKey(parts[0]);
  if (!root) return Parser::Fail(error, "unknown root key");
  if (parts.size() - 1 > registry::kMaxDepth) return Parser::Fail(error, "key path too deep");
  size_t index = 0;
  while (index < roots->size() && (*roots)[index].root != root) ++index;
  if (index == roots->size()) {
    roots->push_back({root, {}});
    rootNodes->push_back(std::make_unique<Node>());
    rootNodes->back()->key.name = registry::RootName(root);
  }
  Node* n = (*rootNodes)[index].get();
  std::string name;
  for (size_t i = 1; i < parts.size(); ++i) {
    if (!PathPart(parts[i], &name, error)) return false;
    n = n->Child(name);
  }
  Parser p(line.substr(close + 1));
  p.SkipSpaces();
  if (!p.AtEnd()) {
    if (!p.Eat("class=")) return Parser::Fail(error, "unexpected text after ']'");
    if (!p.Quoted(&n->key.className, error)) return false;
    p.SkipSpaces();
    if (!p.AtEnd()) return Parser::Fail(error, "unexpected text after the class");
  }
  *node = n;
  return true;
}

bool ValueLineInto(std::string_view line, Node* node, std::string* error) {
  Parser p(line);
  Value v;
  if (!p.Eat("@")) {
    if (!p.Quoted(&v.name, error)) return false;
    if (v.name.empty()) return Parser::Fail(error, "the default value is written @");
    if (registry::NameChars(v.name) > registry::kMaxValueNameChars) return Parser::Fail(error, "value name too long");
  }
  p.SkipSpaces();
  if (!p.Eat("=")) return Parser::Fail(error, "expected '='");
  p.SkipSpaces();
  std::string text;
  bool expand = p.Eat("expand:");
  if (expand || p.Rest().substr(0, 1) == "\"") {
    v.type = expand ? REG_EXPAND_SZ : REG_SZ;
    if (!p.Quoted(&text, error)) return false;
    v.data = text + '\0';
  } else if (p.Eat("multi:")) {
    v.type = REG_MULTI_SZ;
    p.SkipSpaces();
    while (!p.AtEnd()) {
      if (!p.Quoted(&text, error)) return false;
      v.data += text + '\0';
      p.SkipSpaces();
      if (p.AtEnd()) break;
      if (!p.Eat(",")) return Parser::Fail(error, "expected ',' between texts");
      p.SkipSpaces();
    }
    v.data += '\0';
  } else if (p.Eat("dword:")) {
    uint32_t n;
    if (!p.HexNumber(&n, error)) return false;
    v.type = REG_DWORD;
    for (int i = 0; i < 4; ++i) v.data += static_cast<char>((n >> (8 * i)) & 0xFF);
  } else if (p.Eat("hex:")) {
    v.type = REG_BINARY;
    if (!p.Bytes(&v.data, error)) return false;
  } else if (p.Eat("hex(")) {
    if (!p.HexNumber(&v.type, error)) return false;
    if (!p.Eat("):")) return Parser::Fail(error, "expected '):'");
    if (!p.Bytes(&v.data, error)) return false;
  } else {
    return Parser::Fail(error, "unknown kind of value");
  }
  p.SkipSpaces();
  if (!p.AtEnd()) return Parser::Fail(error, "unexpected text after the value");
  node->SetValue(std::move(v));
  return true;
}

}  // namespace

std::string KeyLine(const std::vector<std::string>& path, std::string_view className) {
  std::string out = "[";
  for (size_t i = 0; i < path.size(); ++i) {
    if (i) out += '\\';
    out += i == 0 ? path[0] : EscapePathPart(path[i]);
  }
  out += ']';
  if (!className.empty()) out += " class=" + Quote(className);
  return out;
}

std::string ValueLine(const Value& value) {
  return (value.name.empty() ? std::string("@") : Quote(value.name)) + "=" + ValueData(value);
}

std::string ExportText(const std::vector<std::string>& path, const Key& tree) {
  std::string out(kHeader);
  out += '\n';
  std::vector<std::string> parts = path;
  AppendKey(&out, &parts, tree);
  return out;
}

bool ParseText(std::string_view text, std::vector<RootTree>* roots, std::string* error) {
  roots->clear();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::unique_ptr<Node>> rootNodes;
  Node* node = nullptr;
  bool header = false;
  size_t number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line[0] == ';') continue;
    std::string what;
    bool ok;
    if (!header) {
      ok = header = line == kHeader;
      if (!ok) what = "not a regtool export (the first line must be \"regtool 1\")";
    } else if (line[0] == '[') {
      ok = KeyLineInto(line, roots, &rootNodes, &node, &what);
    } else if (!node) {
      ok = Parser::Fail(&what, "a value before any key");
    } else {
      ok = ValueLineInto(line, node, &what);
    }
    if (!ok) {
      *error = "line " + std::to_string(number) + ": " + what;
      roots->clear();
      return false;
    }
  }
  if (!header) {
    *error = "not a regtool export (the text is empty)";
    return false;
  }
  for (size_t i = 0; i < roots->size(); ++i) (*roots)[i].tree = rootNodes[i]->Take();
  return true;
}

HKEY SplitKeyName(std::string_view name, std::string* subKey) {
  size_t slash = name.find('\\');
  HKEY root = registry::RootKey(name.substr(0, slash));
  if (!root) return nullptr;
  subKey->assign(slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1));
  return root;
}

}  // namespace pel::regtool
