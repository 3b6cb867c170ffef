// Header values as tokens, and the address lists built on them.
#include "mailwire/tokenizer.h"

#include <cstring>
#include <string>
#include <vector>

#include "mailwire/libutil.h"
#include "win32/codepage.h"

namespace {
constexpr int kTokenBuffer = 4096;
// When the scanner reports an unclosed token that starts with one of these, Tokenize splits off
// that character alone.
constexpr char kMimeSpecials[] = "()<>@,;:\\\"/[]?=";

bool IsLead(unsigned char c) { return pel::cp932::IsLeadByte(c); }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) ++a;
  while (b > a && IsBlank(s[b - 1])) --b;
  return s.substr(a, b - a);
}
}  // namespace

void CMailTokenizer::RemoveAll() {
  // The list holds bare pointers, so each token is deleted before the nodes go; clearing the list
  // alone would leak them.
  for (POSITION p = m_tokens.GetHeadPosition(); p;) delete static_cast<CMailToken*>(m_tokens.GetNext(p));
  m_tokens.RemoveAll();
}

BOOL CMailTokenizer::Tokenize(const CString& value) {
  // The copy comes first because text points into m_strSource, and the offsets given to Add count
  // from its start.
  m_strSource = value;
  RemoveAll();
  // The scanner reads up to the first zero byte.
  const char* text = static_cast<LPCSTR>(m_strSource);
  const int length = static_cast<int>(std::strlen(text));
  std::vector<char> buffer(kTokenBuffer);
  int pos = 0;
  for (;;) {
    int start = 0, kind = 0;
    int next = pos + ScanHeaderToken(1, &start, text + pos, buffer.data(), kTokenBuffer, &kind);
    int at = pos + start;
    CString token(buffer.data());
    if (kind == kTokenEnd) {
      Add(token, kind, at);
      break;
    }
    // A quoted string or comment becomes up to three tokens of one kind. For "ab" with its quotes
    // at offset 0, next is 4: the opening quote is added at 0, ab at 1, the closing quote at 3.
    // Requiring next > at + 1 keeps a lone opening quote from also counting as its own closer.
    if (kind == kTokenQuoted || kind == kTokenComment) {
      const char open = text[at];
      const char close = open == '"' ? '"' : open == '(' ? ')' : ']';
      Add(CString(open), kind, at);
      Add(token, kind, at + 1);
      if (next > at + 1 && text[next - 1] == close) Add(CString(close), kind, next - 1);
    } else if (kind == kTokenUnclosed) {
      if (std::strchr(kMimeSpecials, text[at])) {
        // Only the opening character is consumed, so the text behind it is scanned again from
        // there.
        Add(CString(text[at]), kTokenMime, at);
        next = at + 1;
      } else {
        Add(token, kTokenMime, at);
      }
    } else {
      Add(token, kind, at);
    }
    // A token that does not fit even one character of the buffer still moves on.
    pos = next > pos ? next : pos + 1;
    // At pos == length the scanner still runs once to report the end; any further and it would
    // read past the zero byte.
    if (pos > length) break;
  }
  return TRUE;
}

int CMailTokenizer::GetAddresses(const CString& value, CStringArray& addresses) {
  addresses.RemoveAll();
  Tokenize(value);
  std::vector<std::string> work;
  auto join = [&] {
    std::string out;
    for (const std::string& t : work) {
      if (t.empty()) break;
      out += t;
    }
    work.clear();
    // Nothing is added for an empty piece, as at the comma right after a closing angle bracket.
    if (!out.empty()) addresses.Add(CString(std::string_view(out)));
  };
  bool inAngle = false;
  for (POSITION p = GetHeadPosition(); p;) {
    const CMailToken* t = GetNext(p);
    const std::string& text = t->m_strText.str();
    if (t->m_nKind == kTokenMime) {
      work.push_back(text);
    } else if (t->m_nKind == kTokenTSpecial) {
      // Words gathered before the bracket are a display name and are discarded.
      if (text == "<") {
        if (inAngle) work.push_back(text);
        else work.clear(), inAngle = true;
      } else if (text == ">") {
        if (inAngle) join(), inAngle = false;
        else work.push_back(text);
      } else if ((text == "," || text == ";") && !inAngle) {
        join();
      } else {
        work.push_back(text);
      }
    } else if (t->m_nKind == kTokenEnd) {
      // The last address has no separator behind it, so the end token flushes it.
      join();
    }
  }
  return static_cast<int>(addresses.GetSize());
}

BOOL CMailTokenizer::SplitFirstAddress(CString& list, CString& first) {
  std::string s = list.str();
  size_t lead = 0;
  while (lead < s.size() && IsBlank(s[lead])) ++lead;
  s.erase(0, lead);
  size_t comma;
  if (!s.empty() && s[0] == '"') {
    size_t quote = s.find('"', 1);
    if (quote == std::string::npos) return FALSE;
    comma = s.find(',', quote + 1);
  } else {
    size_t c = s.find(','), paren = s.find('(');
    if (paren == std::string::npos || (c != std::string::npos && c < paren)) {
      comma = c;
      std::string f = comma == std::string::npos ? s : s.substr(0, comma);
      if (f.find('"') != std::string::npos) {
        // The comma may lie inside quoted text here, so the cut is stored but FALSE is returned.
        // The other FALSE returns leave list and first unchanged.
        first = CString(std::string_view(Trim(f)));
        list = CString(std::string_view(comma == std::string::npos ? std::string() : Trim(s.substr(comma + 1))));
        return FALSE;
      }
    } else {
      // Depth starts at 1 because i is already past the first parenthesis. In a@b (x (y), z), c@d
      // the cut falls at the comma after z).
      int depth = 1;
      size_t i = paren + 1;
      for (; i < s.size() && depth > 0; ++i) {
        unsigned char ch = static_cast<unsigned char>(s[i]);
        if (IsLead(ch) && i + 1 < s.size()) {
          ++i;
          continue;
        }
        if (ch == '(') ++depth;
        if (ch == ')') --depth;
      }
      if (depth > 0) return FALSE;
      comma = s.find(',', i);
    }
  }
  std::string f = comma == std::string::npos ? s : s.substr(0, comma);
  std::string rest = comma == std::string::npos ? std::string() : s.substr(comma + 1);
  first = CString(std::string_view(Trim(f)));
  list = CString(std::string_view(Trim(rest)));
  return TRUE;
}
