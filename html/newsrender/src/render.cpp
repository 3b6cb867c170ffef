// The renderer: an article's (or part's) header, its display headers, and its body split into
// parts, each written to a part file of its own.
#include <cstring>
#include <vector>

#include "codes.h"
#include "html.h"
#include "mailwire/codec.h"
#include "mime.h"
#include "settings.h"
#include "table.h"
#include "win32/file.h"
#include "win32/filesystem.h"

namespace nwr {
namespace {

enum Field {
  kNone, kFrom, kPath, kNewsgroups, kSubject, kDate, kOrganization, kLines, kMessageId, kPostingHost,
  kMimeVersion, kContentType, kTransferEncoding, kDisposition, kDescription, kReferences, kTo, kCc,
  kContentBase, kMailer, kNewsreader, kPostingSoftware
};

Field FieldCode(const std::string& lower) {
  static const char* const names[] = {
      "from", "path", "newsgroups", "subject", "date", "organization", "lines", "message-id",
      "nntp-posting-host", "mime-version", "content-type", "content-transfer-encoding",
      "content-disposition", "content-description", "references", "to", "cc", "content-base",
      "x-mailer", "x-newsreader", "x-posting-software"};
  for (size_t i = 0; i < std::size(names); ++i)
    if (lower == names[i]) return static_cast<Field>(i + 1);
  return kNone;
}

const char* const kEncodingNames[] = {"", "base64", "x-uue", "7bit", "8bit", "quoted-printable", "binary",
                                      "x-uuencode"};

// Nested messages and multiparts deeper than this are shown as text.
constexpr int kMaxDepth = 24;

bool IsEncoded(int code) { return code == 1 || code == 2 || code == 5 || code == 6; }

// A uuencoded block starts with "begin", a blank, the octal mode, a blank and a name: a text
// line that only begins with the word stays text.
bool IsBeginLine(std::string_view line, std::string* name) {
  if (!StartsNoCase(line, "begin") || line.size() < 6 || (line[5] != ' ' && line[5] != '\t')) return false;
  size_t i = 5;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  size_t digits = i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '7') ++i;
  if (i == digits || i >= line.size() || (line[i] != ' ' && line[i] != '\t')) return false;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i >= line.size()) return false;
  *name = std::string(line.substr(i));
  while (!name->empty() && (name->back() == ' ' || name->back() == '\t')) name->pop_back();
  return true;
}

// The suffix of a file name, when it is one a file may be named with (letters, digits, '-' and
// '_'): the names come from the article.
std::string SafeSuffix(const std::string& fileName) {
  size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || dot + 1 >= fileName.size() || fileName.size() - dot - 1 > 16) return {};
  std::string s = fileName.substr(dot + 1);
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      return {};
  return s;
}

// What a part shows in its parent's body.
struct PartInfo {
  std::string number, type, originalName, text;
  int encoding = 0;
  int inlineFlag = 1;
};

// Part numbers: "" -> 1.1, 1 stays 1, "2" -> 2.1, "1." -> 1.1, 1.9 -> 1.10.
std::string Advance(const std::string& n) {
  if (n.empty()) return "1.1";
  if (n == "1") return n;
  size_t dot = n.rfind('.');
  if (dot == std::string::npos) return n + ".1";
  if (dot + 1 == n.size()) return n + "1";
  std::string tail = n.substr(dot + 1);
  for (char c : tail)
    if (c < '0' || c > '9') return n + ".1";
  return n.substr(0, dot + 1) + std::to_string(std::stoull(tail) + 1);
}

class Renderer {
 public:
  Renderer(Table& table, Article& article, Reader& reader, std::string number, std::string enclosing, int depth)
      : table_(table), article_(article), in_(reader), number_(std::move(number)), enclosing_(std::move(enclosing)),
        depth_(depth) {
    counter_ = number_.empty() ? "" : number_ + ".";
  }

  // Reads the header and body and writes this renderer's file; false when it could not be made.
  bool Render();

  std::string body;
  std::string fullHeader, shortHeader;
  PartInfo info;  // of this renderer's own file

 private:
  bool Top() const { return number_.empty(); }
  std::string Key(const std::string& number) const {
    return number.empty() ? article_.key : article_.key + "?part=" + number;
  }
  void ReadHeader();
  void Field(const std::string& line);
  void Body();
  void AddLine(std::string_view line);
  void FlushDecoded();
  void TextPart(size_t from, const std::string& type, bool wrap, const std::string& number);
  bool UuPart(const std::string& name, bool* endBody);
  std::string PartHtml(const PartInfo& p) const;
  // A part file under the key of number, holding "Content-Type: ..." and the data; the info
  // its HTML needs. False when the file could not be made.
  bool WritePart(PartInfo& p, const std::string& suffix, const std::string& data);
  // Fills in, writes and enters a part file: the header text, then the data.
  bool Store(std::unique_ptr<PartFile> file, const PartInfo& p, const std::string& head, const std::string& data);

  Table& table_;
  Article& article_;
  Reader& in_;
  std::string number_, enclosing_, counter_;
  std::string type_, boundary_, fileName_, headerText_;
  std::string fullRows_, shortRows_;
  bool charsetJis_ = false;
  int encoding_ = 0;
  int inline_ = 1;
  int depth_;
  std::string decoded_;  // decoded text bytes not yet converted
  bool crlfPending_ = false;
};

void Renderer::ReadHeader() {
  std::string line;
  bool empty = false, first = true;
  for (;;) {
    size_t at = in_.pos;
    if (!NextHeaderLine(in_, &line, &empty)) break;
    // A part cut short before its empty line ends at the boundary all the same.
    if (!enclosing_.empty() && line.starts_with(enclosing_) &&
        (line.size() == enclosing_.size() || Same(std::string_view(line).substr(enclosing_.size()), "--"))) {
      in_.pos = at;
      return;
    }
    first = false;
    Field(line);
  }
  // An article (or embedded message) without a header is shown as an embedded message; a MIME
  // part without one is a plain text part.
  if (first && enclosing_.empty()) {
    type_ = "message/newsDummy";
    headerText_ = "Content-Type: message/newsDummy\r\n";
  }
}

void Renderer::Field(const std::string& line) {
  size_t lead = 0;
  while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t')) ++lead;
  std::string trimmed = line.substr(lead);
  size_t colon = trimmed.find(':');
  std::string name = colon == std::string::npos ? std::string() : trimmed.substr(0, colon);
  std::string value = colon == std::string::npos ? std::string() : trimmed.substr(colon + 1);
  bool named = colon != std::string::npos && name.find_first_of(" \t") == std::string::npos;
  nwr::Field code = named ? FieldCode(Lower(name)) : kNone;
  std::string shown = Escape(value), text = line;
  switch (code) {
    case kContentType:
    case kDisposition: {
      Parameters p{type_, boundary_, fileName_, charsetJis_, -1};
      ReadParameters(value, code == kDisposition, article_.mode, &p);
      type_ = p.type;
      boundary_ = p.boundaryLine;
      fileName_ = p.fileName;
      charsetJis_ = p.charsetJis;
      if (p.inlineFlag >= 0) inline_ = p.inlineFlag;
      // The decoded file name replaces the coded one in the row.
      if (value.find("=?") != std::string::npos) shown = Escape(DecodeHeaderValue(value, article_.mode));
      break;
    }
    case kTransferEncoding:
      encoding_ = TransferEncoding(value);
      break;
    case kFrom:
    case kSubject:
    case kOrganization:
    case kTo:
    case kCc: {
      std::string decoded = DecodeHeaderValue(value, article_.mode);
      shown = Escape(decoded);
      text = name + ":" + decoded;
      break;
    }
    case kNewsgroups: {
      shown.clear();
      size_t i = 0;
      for (;;) {
        size_t comma = value.find(',', i);
        std::string group = value.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
        size_t b = group.find_first_not_of(" \t");
        group = b == std::string::npos ? std::string() : group.substr(b);
        if (comma == std::string::npos) {
          size_t e = group.find_last_not_of(" \t");
          group = e == std::string::npos ? std::string() : group.substr(0, e + 1);
        }
        if (!shown.empty()) shown += ", ";
        shown += Link(group, Escape(group));
        if (comma == std::string::npos) break;
        i = comma + 1;
      }
      break;
    }
    case kMessageId:
    case kReferences: {
      shown.clear();
      size_t i = 0;
      while (i < value.size()) {
        size_t lt = value.find('<', i);
        if (lt == std::string::npos) {
          shown += Escape(value.substr(i));
          break;
        }
        shown += Escape(value.substr(i, lt - i)) + "&lt;";
        size_t gt = value.find('>', lt + 1);
        if (gt == std::string::npos) {
          shown += Escape(value.substr(lt + 1));
          break;
        }
        std::string id = value.substr(lt + 1, gt - lt - 1);
        shown += Link(id, Escape(id)) + "&gt;";
        i = gt + 1;
      }
      break;
    }
    default:
      break;
  }
  std::string row;
  if (colon == std::string::npos) {
    row = "<tr><td></td><td>" + Escape(trimmed) + "</td></tr>";
  } else {
    if (code == kSubject) shown = "<b>" + shown + "</b>";
    row = "<tr><td align=\"right\" valign=\"top\"><b>" + Escape(name) + ":</b> </td><td>" + shown + "</td></tr>";
  }
  fullRows_ += row + "\r\n";
  if (code == kFrom || code == kSubject || code == kDate) shortRows_ += row + "\r\n";
  headerText_ += text + "\r\n";
}

bool Renderer::Render() {
  ReadHeader();
  if (!fullRows_.empty()) {
    const char* open = "<table cellspacing=\"0\" cellpadding=\"0\" border=\"0\">\n";
    fullHeader = open + fullRows_ + "</table><p>\n";
    if (!shortRows_.empty()) shortHeader = open + shortRows_ + "</table><p>\n";
  }
  std::string suffix = SafeSuffix(fileName_);
  if (suffix.empty()) suffix = SuffixForType(type_);
  std::unique_ptr<PartFile> own = table_.NewPartFile(suffix);
  Body();
  info.number = number_;
  info.type = type_;
  info.originalName = fileName_;
  info.encoding = encoding_;
  info.inlineFlag = inline_;
  info.text = body;
  if (!own) return false;
  own->fullHeader = fullHeader;
  own->shortHeader = shortHeader;
  return Store(std::move(own), info, headerText_ + "\r\n", body);
}

bool Renderer::Store(std::unique_ptr<PartFile> file, const PartInfo& p, const std::string& head,
                     const std::string& data) {
  file->key = Key(p.number);
  file->originalName = p.originalName;
  file->encoding = p.encoding;
  file->inlineFlag = p.inlineFlag;
  file->bodyPos = static_cast<long>(head.size());
  std::string type = p.type;
  if (type.empty()) type = SniffType(data);
  if (type.empty()) type = TypeForSuffix(SafeSuffix(file->path));
  file->contentType = type;
  if (!pel::win32::fs::WriteWholeFile(file->path, head + data, pel::win32::fs::Keep::Plain)) return false;
  std::string better = StartsNoCase(type, "image/") ? SuffixForType(type) : std::string();
  if (!better.empty() && !SafeSuffix(better).empty()) {
    std::string moved = file->path.substr(0, file->path.rfind('.') + 1) + better;
    if (moved != file->path && MoveFileA(file->path.c_str(), moved.c_str())) file->path = moved;
  }
  table_.Enter(std::move(file));
  return true;
}

bool Renderer::WritePart(PartInfo& p, const std::string& suffix, const std::string& data) {
  std::unique_ptr<PartFile> file = table_.NewPartFile(suffix);
  if (!file || !Store(std::move(file), p, "Content-Type: " + p.type + "\r\n\r\n", data)) return false;
  p.text = data;
  return true;
}

// The text gathered from `from` on becomes a text part, replaced in the body by its HTML.
void Renderer::TextPart(size_t from, const std::string& type, bool wrap, const std::string& number) {
  std::string text = body.substr(from);
  PartInfo p;
  p.number = number;
  p.type = type;
  // Text wrapped for display is escaped inside a preformatted block: raw text mode would end at
  // the first "</plaintext" the article holds.
  std::string data = wrap ? "<!--hr--><br><pre>" + Escape(text) + "</pre><br>" : text;
  if (!WritePart(p, SuffixForType(type), data)) return;
  body.resize(from);
  body += PartHtml(p);
}

bool Renderer::UuPart(const std::string& name, bool* endBody) {
  std::string suffix = SafeSuffix(name);
  std::unique_ptr<PartFile> file = table_.NewPartFile(suffix);
  if (!file) return false;  // the block is then read as text
  counter_ = Advance(counter_);
  PartInfo p;
  p.number = counter_;
  p.originalName = name;
  p.encoding = 7;
  std::string data;
  std::string_view line;
  size_t start = 0;
  bool last = false;
  while (in_.Next(&line, &start, &last)) {
    if (line.starts_with("end")) break;
    if (!enclosing_.empty() && (Same(line, enclosing_) || Same(line, enclosing_ + "--"))) {
      in_.pos = start;
      *endBody = true;
      break;
    }
    if (!boundary_.empty() && (Same(line, boundary_) || Same(line, boundary_ + "--"))) {
      if (!Same(line, boundary_)) *endBody = true;
      break;
    }
    if (StartsNoCase(line, "begin") || StartsNoCase(line, "end")) continue;
    std::string z(line);
    unsigned char bytes[64];
    int k = UUDecodeLine(z.c_str(), bytes, 0);
    data.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(k));
  }
  p.type = SniffType(data);
  if (p.type.empty()) p.type = TypeForSuffix(suffix);
  // Data of no known type is kept as it is: it need not be text at all.
  if (!p.type.empty() && IsTextType(p.type)) data = ToSjisMode(data, article_.mode, charsetJis_);
  if (!Store(std::move(file), p, "Content-Type: " + p.type + "\r\n\r\n", data)) return true;
  p.text = data;
  body += PartHtml(p);
  return true;
}

void Renderer::FlushDecoded() {
  if (decoded_.empty()) return;
  size_t s = 0;
  while (s < decoded_.size()) {
    size_t e = decoded_.find('\n', s);
    e = e == std::string::npos ? decoded_.size() : e + 1;
    body += ToSjisMode(std::string_view(decoded_).substr(s, e - s), article_.mode, charsetJis_);
    s = e;
  }
  decoded_.clear();
}

void Renderer::AddLine(std::string_view line) {
  bool text = IsTextType(type_);
  std::string bytes;
  bool decoded = true;
  if (encoding_ == 1) {
    std::string z(line);
    std::vector<unsigned char> out(z.size() + 4);
    int k = Base64DecodeBuffer(z.c_str(), out.data(), 0);
    bytes.assign(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(k));
  } else if (encoding_ == 5) {
    bytes = DecodeQpLine(line);
  } else if (encoding_ == 2) {
    if (StartsNoCase(line, "begin")) {
      std::string name;
      if (fileName_.empty() && IsBeginLine(line, &name)) fileName_ = name;
      return;
    }
    if (StartsNoCase(line, "end")) return;
    std::string z(line);
    unsigned char out[64];
    int k = UUDecodeLine(z.c_str(), out, 0);
    bytes.assign(reinterpret_cast<const char*>(out), static_cast<size_t>(k));
  } else {
    decoded = false;
  }
  if (decoded) {
    // Decoded text is converted by its own lines: a JIS shift or a CR LF may straddle two
    // encoded lines.
    if (text)
      decoded_ += bytes;
    else
      body += bytes;
    if (text && decoded_.find('\n') != std::string::npos) {
      size_t cut = decoded_.rfind('\n') + 1;
      std::string rest = decoded_.substr(cut);
      decoded_.resize(cut);
      FlushDecoded();
      decoded_ = rest;
    }
    return;
  }
  std::string out = text ? ToSjisMode(line, article_.mode, charsetJis_) : std::string(line);
  // Raw lines in a body that is HTML (a multipart's preamble, an embedded message's leftovers)
  // are shown as text.
  if (StartsNoCase(type_, "multipart/") || StartsNoCase(type_, "message/")) out = Escape(out);
  // A line's end is added when the next line comes: the one before a boundary line belongs
  // to the boundary, the data's last line has none.
  if (crlfPending_) body += "\r\n";
  body += out;
  crlfPending_ = true;
}

void Renderer::Body() {
  if (StartsNoCase(type_, "message/") && depth_ < kMaxDepth && in_.pos < in_.length) {
    counter_ = Advance(counter_);
    Renderer child(table_, article_, in_, counter_, enclosing_, depth_ + 1);
    child.Render();
    body += child.fullHeader + child.body;
  }
  bool encoded = IsEncoded(encoding_);
  size_t textStart = body.size();
  std::string_view line;
  size_t start = 0;
  bool last = false;
  while (in_.Next(&line, &start, &last)) {
    if (Same(line, "This is a multi-part message in MIME format.")) continue;
    if (!boundary_.empty() && depth_ < kMaxDepth && line.starts_with(boundary_)) {
      std::string_view rest = line.substr(boundary_.size());
      if (rest.empty()) {
        FlushDecoded();
        crlfPending_ = false;
        counter_ = Advance(counter_);
        Renderer child(table_, article_, in_, counter_, boundary_, depth_ + 1);
        if (child.Render()) {
          body += PartHtml(child.info);
          if (in_.pos < in_.length) body += "\r\n";
        }
        textStart = body.size();
        continue;
      }
      if (Same(rest, "--")) break;
    }
    if (!enclosing_.empty() && line.starts_with(enclosing_)) {
      std::string_view rest = line.substr(enclosing_.size());
      if (rest.empty() || Same(rest, "--")) {
        in_.pos = start;
        break;
      }
    }
    std::string name;
    if (type_.empty() && !encoded && IsBeginLine(line, &name)) {
      if (crlfPending_) body += "\r\n";
      crlfPending_ = false;
      counter_ = Advance(counter_);
      TextPart(textStart, "", true, counter_);
      bool endBody = false;
      if (!UuPart(name, &endBody)) {
        textStart = body.size();
        AddLine(line);
        continue;
      }
      textStart = body.size();
      if (endBody) break;
      continue;
    }
    AddLine(line);
  }
  FlushDecoded();
  if (type_.empty()) {
    counter_ = Advance(counter_);
    TextPart(textStart, "", true, counter_);
  }
  bool hasEnclosing = !enclosing_.empty(), typed = !type_.empty();
  bool stays = (hasEnclosing && (typed || encoded)) ||
               (!hasEnclosing && typed && (StartsNoCase(type_, "multipart/") || StartsNoCase(type_, "message/"))) ||
               (!hasEnclosing && !typed && encoded);
  if (stays) return;
  if (Top()) {
    TextPart(0, type_, false, "1");
  } else if (typed) {
    counter_ = Advance(counter_);
    TextPart(0, type_, false, counter_);
  }
}

std::string Renderer::PartHtml(const PartInfo& p) const {
  std::string type = p.type == "message/newsDummy" ? std::string() : p.type;
  std::string url = Key(p.number);
  bool notInline = !type.empty() && !EqualsNoCase(type, "message/news") && !ActionIsInline(type);
  if (!notInline) {
    if (StartsNoCase(type, "image/") && p.inlineFlag)
      return "<!--hr--><center><img src=\"news:" + UrlText(url) + "\"><p></center>";
    // Untyped parts are the renderer's own HTML of a text, except a uuencoded block of
    // unknown data, which is linked.
    if (type.empty() && p.encoding != 7) return p.text + "\r\n";
    if (!type.empty() && StartsNoCase(type, "text/plain")) return "<!--hr--><br><pre>" + Escape(p.text) + "</pre><br>";
    // An HTML part is anyone's markup: it is linked, unless the user asked for it inline.
    if (StartsNoCase(type, "text/html") && ReadDwordSetting(nullptr, "InlineHtmlParts", 0) != 0)
      return p.text + "\r\n";
  }
  std::string html = "<center>\n<table border cellpadding=\"5\">\n<tr><td nowrap><a href=\"news:" + UrlText(url) +
                     "\">Part " + Escape(p.number) + "</a></td>\n<td>\n<table cellpadding=\"0\" cellspacing=\"0\">\n";
  auto row = [&](const char* label, const std::string& value) {
    html += std::string("<tr><td align=\"right\" valign=\"top\"><b>") + label + "</b></td><td>" + Escape(value) +
            "</td>\n";
  };
  const char* encodingName = p.encoding >= 1 && p.encoding <= 7 ? kEncodingNames[p.encoding] : "";
  if (!p.originalName.empty()) row("Name:", p.originalName);
  if (!type.empty()) row("Type:", type);
  if (*encodingName) row("Encoding:", encodingName);
  if (p.originalName.empty() && type.empty() && !*encodingName)
    html += "<tr><td align=\"right\" valign=\"top\"></td><td><b>(NoHeader)</b></td>\n";
  html += "</table>\n</td>\n</tr>\n</table>\n</center>\n<br><p>\n\n";
  return html;
}

}  // namespace

int RenderArticle(Table& table, Article& article) {
  if (!article.data) return 0;
  Reader reader{article.data->Data(), article.data->Length()};
  Renderer top(table, article, reader, "", "", 0);
  return top.Render() ? 1 : 0;
}

}  // namespace nwr
