// Postings composed for NNTP, line-broken Base64, and whole articles written again in
// Shift-JIS.
#include <cstring>
#include <ctime>
#include <vector>

#include "codes.h"
#include "html.h"
#include "mime.h"
#include "newsrender/newsrender.h"
#include "settings.h"
#include "table.h"
#include "win32/filesystem.h"
#include "win32/time.h"

namespace nwr {
namespace {

constexpr int kMaxDepth = 24;
constexpr uint64_t kMaxFile = uint64_t{256} << 20;

bool IsRewrittenField(const std::string& lower) {
  return lower == "from" || lower == "subject" || lower == "organization" || lower == "to" || lower == "cc";
}

// One article written again: its header field by field (the news store's own lines dropped),
// its body as it stands except that embedded messages and the parts of multiparts are written
// the same way. toSjis: the five text fields decoded and everything textual in Shift-JIS;
// otherwise those fields become ISO-2022-JP encoded words (for forwarding).
void Rewrite(Reader& in, const std::string& enclosing, int mode, bool toSjis, std::string& out, int depth) {
  Parameters p;
  std::string line;
  bool empty = false;
  while (NextHeaderLine(in, &line, &empty)) {
    size_t colon = line.find(':');
    std::string name = colon == std::string::npos ? std::string() : line.substr(0, colon);
    std::string value = colon == std::string::npos ? std::string() : line.substr(colon + 1);
    std::string lower = Lower(name);
    if (colon != std::string::npos && IsRewrittenField(lower)) {
      line = name + ":" + (toSjis ? DecodeHeaderValue(value, mode) : EncodeWordJis(value));
    } else if (lower == "content-type" || lower == "content-disposition") {
      ReadParameters(value, lower == "content-disposition", mode, &p);
      if (toSjis && value.find("=?") != std::string::npos) line = name + ":" + DecodeHeaderValue(value, mode);
    }
    out += line + "\r\n";
  }
  out += "\r\n";
  if (StartsNoCase(p.type, "message/") && depth < kMaxDepth && !in.AtEnd())
    Rewrite(in, enclosing, mode, toSjis, out, depth + 1);
  bool text = toSjis && IsTextType(p.type);
  std::string_view l;
  size_t start = 0;
  bool last = false;
  while (in.Next(&l, &start, &last)) {
    if (!enclosing.empty() && l.starts_with(enclosing) &&
        (l.size() == enclosing.size() || Same(l.substr(enclosing.size()), "--"))) {
      in.pos = start;
      return;
    }
    out += text ? ToSjisMode(l, mode, p.charsetJis) : std::string(l);
    out += "\r\n";
    if (!p.boundaryLine.empty() && Same(l, p.boundaryLine) && depth < kMaxDepth)
      Rewrite(in, p.boundaryLine, mode, toSjis, out, depth + 1);
  }
}

// The article as received over NNTP: dot-unstuffed, its end line removed.
std::string Unstuffed(const std::string& raw) {
  DataBuffer buffer(static_cast<long>(std::min<size_t>(raw.size() + 1, 0x7FFF0000)));
  if (!buffer.Append(reinterpret_cast<const unsigned char*>(raw.data()), static_cast<int>(raw.size()))) return {};
  buffer.Finish();
  return std::string(buffer.Data(), buffer.Length());
}

std::string ArticleInSjis(const std::string& raw, int mode) {
  std::string article = Unstuffed(raw);
  Reader in{article.data(), article.size()};
  std::string out;
  Rewrite(in, "", mode, true, out, 0);
  return out;
}

std::string Boundary(const char* suffix) {
  std::string b = "--_newsrender_Boundary_";
  if (suffix && *suffix) return b + suffix;
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char text[64];
  std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02d.%08lX", t.tm_year % 100, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec, static_cast<unsigned long>(GetTickCount()));
  return b + text;
}

std::string FilePart(const std::string& path, const std::string& data) {
  size_t slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string type = SniffType(data);
  size_t dot = name.rfind('.');
  if (type.empty() && dot != std::string::npos) type = TypeForSuffix(name.substr(dot + 1));
  if (type.empty()) type = "application/octet-stream";
  std::string shown = EncodeWordJis(name);
  std::string disposition = EqualsNoCase(type, "message/news") || ActionIsInline(type) ? "inline" : "attachment";
  bool html = EqualsNoCase(type, "text/html");
  if (html || EqualsNoCase(type, "text/plain")) {
    std::string url = path;
    for (char& c : url)
      if (c == '\\') c = '/';
    if (url.find("file://") == std::string::npos) url = "file:///" + (url.starts_with("/") ? url.substr(1) : url);
    std::string part = "Content-Type: " + type + "; charset=ISO-2022-JP; name=\"" + shown + "\"\r\n" +
                       "Content-Transfer-Encoding: 7bit\r\n" + "Content-Disposition: " + disposition +
                       "; filename=\"" + shown + "\"\r\n";
    if (html) part += "Content-Base: \"" + url + "\"\r\n";
    part += "\r\n";
    if (html) part += "<base href=\"" + url + "\">\r\n";
    return part + SjisToJis(ToSjis(data, kSjis));
  }
  return "Content-Type: " + type + "; name=\"" + shown + "\"\r\n" + "Content-Transfer-Encoding: base64\r\n" +
         "Content-Disposition: " + disposition + "; filename=\"" + shown + "\"\r\n\r\n" + Base64Lines(data);
}

}  // namespace
}  // namespace nwr

NWR_API int NWRMakeMultiPart(const char* text, const char* articlePath, CStringArray* files,
                             const char* boundarySuffix, CString& message, int* length) {
  try {
    std::lock_guard<std::recursive_mutex> hold(nwr::Table::Get().lock);
    if (length) *length = 0;
    std::vector<std::string> parts;
    if (text && *text) {
      // The text's own last line end serves; a second would reach the reader as an empty line.
      std::string body = nwr::SjisToJis(nwr::ToSjis(text, nwr::kSjis));
      if (!body.ends_with("\r\n")) body += "\r\n";
      parts.push_back("Content-Type: text/plain; charset=ISO-2022-JP\r\nContent-Transfer-Encoding: 7bit\r\n\r\n" + body);
    }
    if (articlePath && *articlePath) {
      if (auto raw = pel::win32::fs::ReadWholeFile(articlePath, nwr::kMaxFile)) {
        std::string article = nwr::Unstuffed(*raw);
        nwr::Reader in{article.data(), article.size()};
        std::string out;
        nwr::Rewrite(in, "", -1, false, out, 0);
        parts.push_back("Content-Type: message/news\r\nContent-Transfer-Encoding: 7bit\r\nContent-Disposition: inline\r\n\r\n" +
                        out);
      }
    }
    for (int i = 0; files && i < files->GetSize(); ++i) {
      std::string path = files->GetAt(i).str();
      if (path.empty()) continue;
      if (auto data = pel::win32::fs::ReadWholeFile(path, nwr::kMaxFile)) parts.push_back(nwr::FilePart(path, *data));
    }
    if (parts.empty()) return 0;
    std::string msg;
    if (parts.size() == 1) {
      msg = parts.front();
    } else {
      std::string boundary = nwr::Boundary(boundarySuffix);
      msg = "Content-Type: multipart/mixed; boundary=" + boundary + "\r\n\r\nThis is a multi-part message in MIME format.\r\n";
      for (const std::string& part : parts) msg += "\r\n--" + boundary + "\r\n" + part;
      msg += "\r\n--" + boundary + "--\r\n\r\n";
    }
    std::string stuffed;
    stuffed.reserve(msg.size() + msg.size() / 64);
    for (size_t i = 0; i < msg.size(); ++i) {
      if (msg[i] == '.' && (i == 0 || msg[i - 1] == '\n')) stuffed += '.';
      stuffed += msg[i];
    }
    if (length) *length = static_cast<int>(stuffed.size());
    stuffed += "\r\n.\r\n";
    message = CString(std::string_view(stuffed));
    return 1;
  } catch (...) {
    if (length) *length = 0;
    return 0;
  }
}

NWR_API int NWREncodingBase64(const unsigned char* data, int count, char* buffer, int* size) {
  if (!size || count < 0 || count > 0x5FFFFFFF / 2) return 0;
  long need = 4L * ((count + 2) / 3) + 2L * (count / 54 + 1) + 1;
  if (!data || !buffer || *size < need) {
    *size = static_cast<int>(need);
    return 0;
  }
  std::string text = nwr::Base64Lines(std::string_view(reinterpret_cast<const char*>(data), static_cast<size_t>(count)));
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  *size = static_cast<int>(text.size());
  return 1;
}

NWR_API int NWRConvKanjiCodeFromBuff(const unsigned char* data, int count, char* buffer, int size, int* length) {
  try {
    if (length) *length = 0;
    if (!data || count <= 0) return 0;
    std::string out = nwr::ArticleInSjis(std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(count)),
                                         nwr::ReadKanjiConvMode());
    if (length) *length = static_cast<int>(std::min<size_t>(out.size(), 0x7FFFFFFF));
    if (out.empty() || !buffer || size <= 0 || out.size() > static_cast<size_t>(size)) return 0;
    std::memcpy(buffer, out.data(), out.size());
    return 1;
  } catch (...) {
    return 0;
  }
}

NWR_API int NWRConvKanjiCode(const char* path, char* buffer, int size, int* length) {
  try {
    if (length) *length = 0;
    if (!path || !*path || !buffer || size == 0) return 0;
    auto raw = pel::win32::fs::ReadWholeFile(path, nwr::kMaxFile);
    if (!raw || raw->empty()) return 0;
    return NWRConvKanjiCodeFromBuff(reinterpret_cast<const unsigned char*>(raw->data()), static_cast<int>(raw->size()),
                                    buffer, size, length);
  } catch (...) {
    return 0;
  }
}
