#include "mailwire/nodeparser.h"

#include <list>
#include <string>
#include <string_view>

#include "mailwire/dataope.h"
#include "mailwire/mimeheader.h"
#include "mailwire/uuparser.h"

namespace {

const char kRootMarker[] = "_Root_$$$$$$$$$$$$$$$$_Message_Rfc822";

const CNodePart* PartOf(const CTreeItem* entry) {
  if (!entry || !entry->payload || !entry->payload->IsKindOf(RUNTIME_CLASS(CNodePart))) return nullptr;
  return static_cast<const CNodePart*>(entry->payload);
}

bool Is(const CString& value, const char* lower) { return value.CompareNoCase(lower) == 0; }

std::string_view TrimRightView(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n' ||
                        s.back() == '\v' || s.back() == '\f'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

struct CNodePartParser::State {
  int position = 0;
  std::list<std::string> boundaries;  // front: the innermost open boundary
  std::list<std::string> messages;    // front: the innermost open encapsulated message
  CTreeItem* parent = nullptr;
  std::string_view Text(const CNodePartParser& p) const {
    return std::string_view(p.source, static_cast<size_t>(p.sourceLength));
  }
};

int CNodePartParser::ParseMailText(const CString& text, CTreeList& tree) {
  tree.RemoveAll();
  if (text.IsEmpty()) return 0;
  source = text;
  sourceLength = text.GetLength();
  State state;
  ParseParts(state, tree);
  Clear();
  return 1;
}

bool CNodePartParser::BeginsLine(int at) const {
  return at == 0 || (at >= 2 && source[at - 2] == '\r' && source[at - 1] == '\n');
}

void CNodePartParser::ParseParts(State& state, CTreeList& tree) {
  while (state.position >= 0 && state.position < sourceLength) {
    CNodePart* record = ParseSinglePart(state);
    CTreeItem* entry = tree.AddChild(state.parent, record);
    if (!record->boundary.IsEmpty()) state.parent = entry;
    else if (record->nodeType == 3) state.parent = state.parent ? state.parent->parent : nullptr;
    std::string level = state.boundaries.empty() ? std::string(kRootMarker) : state.boundaries.front();
    if (record->nodeAttr == 1) {
      state.messages.push_front(level);
      state.parent = entry;
    } else if (!state.messages.empty() && state.messages.front() == level) {
      state.messages.pop_front();
      state.parent = state.parent ? state.parent->parent : nullptr;
    }
  }
}

CNodePart* CNodePartParser::ParseSinglePart(State& state) {
  CNodePart record;
  int offset = 0, length = 0;
  int code = FindHeader(state, offset, length);
  ParseHeader(record, code, state, offset, length);
  if (code == 2) {
    if (!state.boundaries.empty()) state.boundaries.pop_front();
  } else if (!record.boundary.IsEmpty()) {
    state.boundaries.push_front(record.boundary.str());
  }
  int bodyOffset = 0, bodyLength = 0;
  if (Is(record.mediaType, "message/rfc822")) {
    bodyOffset = offset + length;
  } else {
    FindBody(state, bodyOffset, bodyLength);
  }
  SetBody(record, bodyOffset, bodyLength);
  return NewNode(record);
}

int CNodePartParser::FindHeader(State& state, int& offset, int& length) {
  std::string_view text = state.Text(*this);
  int start = state.position;
  offset = start;
  auto toEnd = [&]() {
    length = sourceLength - start;
    state.position = sourceLength;
    return 3;
  };
  if (start < 0 || start >= sourceLength) {
    offset = start < 0 ? 0 : sourceLength;
    start = offset;
    return toEnd();
  }
  auto headerBlock = [&](int code) {
    size_t f = text.find("\r\n\r\n", static_cast<size_t>(start));
    if (f == std::string_view::npos) return toEnd();
    length = static_cast<int>(f) + 2 - start;
    state.position = static_cast<int>(f) + 4 < sourceLength ? static_cast<int>(f) + 4 : sourceLength;
    return code;
  };
  if (state.boundaries.empty()) return headerBlock(0);
  size_t eol = text.find("\r\n", static_cast<size_t>(start));
  if (eol == std::string_view::npos) return toEnd();
  std::string_view line = TrimRightView(text.substr(start, eol - start));
  const std::string& b = state.boundaries.front();
  if (BeginsLine(start) && line.size() == b.size() + 2 && line.compare(0, 2, "--") == 0 && line.substr(2).compare(b) == 0)
    return headerBlock(1);
  if (BeginsLine(start) && line.size() == b.size() + 4 && line.compare(0, 2, "--") == 0 &&
      line.substr(2, b.size()).compare(b) == 0 && line.substr(b.size() + 2).compare("--") == 0) {
    length = static_cast<int>(eol) + 2 - start;
    state.position = static_cast<int>(eol) + 2;
    return 2;
  }
  return headerBlock(0);
}

void CNodePartParser::ParseHeader(CNodePart& record, int code, const State& state, int offset, int length) {
  CMimeHeader header;
  header.ParseHeader(CString(std::string_view(source + offset, static_cast<size_t>(length))));
  const CTreeItem* parent = state.parent;
  record.isMime = header.GetCount("MIME-Version") > 0 ? 1 : 0;
  if (!record.isMime) InheritMime(record, parent);
  record.itemCount = 0;
  record.nodeType = code == 1 ? 2 : code == 2 ? 3 : 1;
  record.headerOffset = offset;
  record.headerLength = length;
  record.nodeAttr = record.nodeKind = record.bodyOffset = record.bodyLength = 0;
  record.contentType = header.GetValueUnfolded("Content-Type");
  CString media = record.contentType.SpanExcluding(";\r\n");
  media.Trim();
  media.MakeLower();
  // A type without its subtype ("text") is no media type: the part takes the default.
  record.mediaType = media.Find('/') > 0 ? media : CString();
  record.transferEncoding = header.GetValueUnfolded("Content-Transfer-Encoding");
  CDataOpe ope;
  ope.GetHeaderParam("name", record.contentType, record.name);
  ope.GetHeaderParam("filename", header.GetValueUnfolded("Content-Disposition"), record.fileName);
  const CNodePart* up = PartOf(parent);
  record.outerBoundary = up ? up->delimiter : CString();
  record.delimiter = state.boundaries.empty() ? CString() : CString(std::string_view(state.boundaries.front()));
  // Only a multipart part has parts: a stray boundary parameter on a text leaves it a text.
  if (record.mediaType.Left(10) == "multipart/") ope.GetHeaderParam("boundary", record.contentType, record.boundary);
  if (record.nodeType != 3 && record.mediaType.IsEmpty()) SetDefaultMediaType(record, parent);
}

void CNodePartParser::InheritMime(CNodePart& record, const CTreeItem* parent) {
  const CNodePart* up = PartOf(parent);
  if (!up) return;
  CString media = up->mediaType;
  media.MakeLower();
  if (media == "multipart/digest" || media.Find("multipart") >= 0) record.isMime = 1;
}

// A part without a Content-Type is text/plain (RFC 2045), also in a message that is not MIME;
// only the parts of a digest default to encapsulated messages (RFC 2046).
void CNodePartParser::SetDefaultMediaType(CNodePart& record, const CTreeItem* parent) {
  const CNodePart* up = parent ? PartOf(parent) : nullptr;
  record.mediaType = up && Is(up->mediaType, "multipart/digest") ? "message/rfc822" : "text/plain";
}

int CNodePartParser::FindBody(State& state, int& offset, int& length) {
  std::string_view text = state.Text(*this);
  int start = state.position;
  auto toEnd = [&]() {
    offset = start < 0 ? 0 : start > sourceLength ? sourceLength : start;
    length = sourceLength - offset;
    state.position = sourceLength;
    return 3;
  };
  if (start < 0 || start >= sourceLength) return toEnd();
  if (state.boundaries.empty()) {
    toEnd();
    return 0;
  }
  const std::string& b = state.boundaries.front();
  std::string open = "--" + b;
  for (size_t from = static_cast<size_t>(start);;) {
    size_t at = text.find(open, from);
    if (at == std::string_view::npos) return toEnd();
    from = at + 1;
    // A delimiter within the first two bytes of the message counts as beginning a line.
    if (!(at < 2 || BeginsLine(static_cast<int>(at)))) continue;
    size_t eol = text.find("\r\n", at);
    if (eol == std::string_view::npos) return toEnd();
    std::string_view line = TrimRightView(text.substr(at, eol - at));
    int code = line.compare(open) == 0                                                         ? 1
               : line.size() == open.size() + 2 && line.substr(open.size()).compare("--") == 0 ? 2
                                                                                              : 0;
    if (!code) continue;
    offset = start;
    length = static_cast<int>(at) - start;
    state.position = static_cast<int>(at);
    return code;
  }
}

void CNodePartParser::SetBody(CNodePart& record, int offset, int length) {
  record.bodyOffset = offset;
  record.bodyLength = length;
  SetNodeAttr(record);
}

void CNodePartParser::SetNodeAttr(CNodePart& record) {
  const CString& m = record.mediaType;
  const CString& e = record.transferEncoding;
  auto body = [&]() {
    CString out;
    record.GetBodyText(source, sourceLength, out);
    return out;
  };
  if (Is(m, "message/rfc822")) {
    record.nodeAttr = 1;
    record.itemCount += 1;
  } else if (Is(m, "application/mac-binhex40")) {
    record.nodeAttr = 4;
    record.itemCount += CountBinHexBlocks(body());
  } else if (Is(m, "application/pkcs7-signature") || Is(m, "application/x-pkcs7-signature")) {
    record.nodeAttr = 5;
    record.itemCount += 1;
  } else if (Is(m, "application/pkcs7-mime") || Is(m, "application/x-pkcs7-mime")) {
    record.nodeAttr = 6;
    record.itemCount += 1;
  } else if (record.isMime) {
    record.nodeAttr = 2;
    record.itemCount += 1;
  } else if (e.IsEmpty() || Is(e, "7bit") || Is(e, "8bit")) {
    record.nodeAttr = 3;
    CUUEncodeParser scanner;
    record.itemCount += scanner.CountItems(body());
  } else {
    record.nodeAttr = 2;
    record.itemCount += 1;
  }
}

CNodePart* CNodePartParser::NewNode(const CNodePart& record) {
  CNodePart* made = static_cast<CNodePart*>(RUNTIME_CLASS(CNodePart)->CreateObject());
  *made = record;
  return made;
}

