// The mail client's files, read from bytes.
#include "becky_files.h"

#include <cctype>
#include <cstring>

namespace becky {

namespace {

constexpr size_t kLinePiece = 511;
constexpr size_t kAdrField = 4095;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Whether `text` holds "pkcs" with no letter or digit before it.
bool HoldsPkcs(const std::string& text) {
  for (size_t at = text.find("pkcs"); at != std::string::npos; at = text.find("pkcs", at + 1))
    if (at == 0 || !IsAlnum(text[at - 1])) return true;
  return false;
}

}  // namespace

bool StartsNoCase(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

std::string AfterPrefix(std::string_view line, size_t prefix) {
  if (line.size() < prefix + 2) return "";
  return std::string(line.substr(prefix, line.size() - prefix - 2));
}

int CtlTotal(std::string_view ctl) {
  size_t at = 0;
  while (at < ctl.size()) {
    size_t end = ctl.find('\n', at);
    std::string_view line = ctl.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (line.substr(0, 6) == "Total=") {
      long long n = 0;
      for (size_t i = 6; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) {
        n = n * 10 + (line[i] - '0');
        if (n > 0x7FFFFFFF) return 0;
      }
      return static_cast<int>(n);
    }
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return 0;
}

std::optional<std::vector<uint64_t>> IdxOffsets(std::string_view idx, int count) {
  std::vector<uint64_t> out;
  size_t at = 0;
  for (int i = 0; i < count; ++i) {
    if (at >= idx.size()) return std::nullopt;
    size_t end = idx.find('\n', at);
    std::string_view line = idx.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    uint64_t offset = 0;
    size_t d = 0;
    for (; d < line.size() && std::isdigit(static_cast<unsigned char>(line[d])) && d < 19; ++d)
      offset = offset * 10 + static_cast<uint64_t>(line[d] - '0');
    if (d == 0) return std::nullopt;
    out.push_back(offset);
    at = end == std::string_view::npos ? idx.size() : end + 1;
  }
  return out;
}

MailLines SplitMail(std::string_view bytes) {
  MailLines mail;
  bool inHeader = true;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    size_t length = end == std::string_view::npos ? bytes.size() - at : end - at + 1;
    if (length > kLinePiece) length = kLinePiece;
    std::string_view line = bytes.substr(at, length);
    at += length;
    if (line == ".\r\n") {
      mail.complete = true;
      break;
    }
    if (inHeader && line == "\r\n") inHeader = false;
    mail.lines.push_back(line);
    if (inHeader) mail.header = mail.lines.size();
  }
  return mail;
}

std::optional<std::string> HeaderValue(const MailLines& mail, std::string_view prefix) {
  for (size_t i = 0; i < mail.header; ++i)
    if (StartsNoCase(mail.lines[i], prefix)) return AfterPrefix(mail.lines[i], prefix.size());
  return std::nullopt;
}

std::vector<std::string> AttachmentValues(const MailLines& mail) {
  static constexpr std::string_view kPrefix = "X-Becky-Attachment-File:";
  std::vector<std::string> out;
  for (size_t i = 0; i < mail.header; ++i)
    if (mail.lines[i].substr(0, kPrefix.size()) == kPrefix) {
      std::string value = AfterPrefix(mail.lines[i], kPrefix.size());
      value.erase(0, value.find_first_not_of(" \t"));
      out.push_back(value);
    }
  return out;
}

bool IsSignedContent(const MailLines& mail) {
  std::string types;
  for (size_t i = 0; i < mail.header; ++i)
    if (StartsNoCase(mail.lines[i], "Content-Type") && mail.lines[i].size() > 13)
      types += Lower(mail.lines[i].substr(13));
  return types.find("application") != std::string::npos && HoldsPkcs(types);
}

std::string TextWithoutAttachments(const MailLines& mail, bool attachments) {
  std::string out;
  for (size_t i = 0; i < mail.lines.size(); ++i) {
    std::string_view line = mail.lines[i];
    if (i < mail.header) {
      if (line.substr(0, 24) == "X-Becky-Attachment-File:") continue;
      if (attachments && StartsNoCase(line, "Content-Type") && Lower(line).find("multipart") != std::string::npos) {
        out += "Content-Type: text/plain\r\n";
        continue;
      }
    }
    out += line;
  }
  return out;
}

AdrFile ParseAdr(std::string_view bytes) {
  AdrFile file;
  AdrRecord record;
  int field = 0, tabs = 0;
  bool started = false;
  auto finish = [&] {
    for (std::string& f : record.fields)
      if (f == ".") f.clear();
    file.records.push_back(record);
    record = AdrRecord{};
    field = 0;
    started = false;
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\t') {
      ++tabs;
      if (field < 5) ++field;
      started = true;
    } else if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      ++i;
      finish();
    } else if (c == '(' && !started) {
      // A caption line of the group, kept apart from the records.
      for (++i; i < bytes.size() && bytes[i] != '\n'; ++i)
        if (bytes[i] != ')' && bytes[i] != '\r') file.caption += bytes[i];
      field = 0;
    } else {
      if (record.fields[field].size() < kAdrField) record.fields[field] += c;
      started = true;
    }
  }
  if (started) finish();
  file.entryCount = tabs / 5;
  return file;
}

std::optional<std::string> TableContentType(std::string_view extension) {
  struct Row {
    const char* extension;
    const char* type;
  };
  static const Row kRows[] = {
      {"htm", "text/html"}, {"html", "text/html"}, {"txt", "text/plain"}, {"text", "text/plain"},
      {"xls", "application/x-msexcel"}, {"doc", "application/msword"}, {"gif", "image/gif"},
      {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"jpe", "image/jpeg"}, {"jfif", "image/jpeg"},
      {"pjpeg", "image/jpeg"}, {"pjp", "image/jpeg"}, {"tif", "image/tiff"}, {"tiff", "image/tiff"},
      {"ras", "image/x-cmu-raster"}, {"xbm", "image/x-xbitmap"}, {"xpm", "image/x-xpixmap"},
      {"xwd", "image/x-xwindowdump"}, {"pnm", "image/x-portable-anymap"}, {"pbm", "image/x-portable-bitmap"},
      {"pgm", "image/x-portable-graymap"}, {"ppm", "image/x-portable-pixmap"}, {"rgb", "image/x-rgb"},
      {"bmp", "image/x-MS-bmp"}, {"pcd", "image/x-photo-cd"}, {"png", "image/x-png"}, {"ief", "image/ief"},
      {"au", "audio/basic"}, {"snd", "audio/basic"}, {"aif", "audio/x-aiff"}, {"aiff", "audio/x-aiff"},
      {"aifc", "audio/x-aiff"}, {"wav", "audio/x-wav"}, {"mp2", "audio/x-mpeg"}, {"mpa", "audio/x-mpeg"},
      {"abs", "audio/x-mpeg"}, {"mpega", "audio/x-mpeg"}, {"ra", "audio/x-pn-realaudio"},
      {"ram", "audio/x-pn-realaudio"}, {"mpg", "video/mpeg"}, {"mpeg", "video/mpeg"}, {"mpe", "video/mpeg"},
      {"mpv", "video/mpeg"}, {"vbs", "video/mpeg"}, {"mpegv", "video/mpeg"}, {"mpv2", "video/x-mpeg2"},
      {"mp2v", "video/x-mpeg2"}, {"qt", "video/quicktime"}, {"mov", "video/quicktime"},
      {"moov", "video/quicktime"}, {"avi", "video/x-msvideo"}, {"rtf", "application/rtf"},
      {"pdf", "application/pdf"}, {"tex", "application/x-tex"}, {"latex", "application/x-latex"},
      {"dvi", "application/x-dvi"}, {"texi", "application/x-texinfo"}, {"texinfo", "application/x-texinfo"},
      {"fif", "application/fractals"}, {"hqx", "application/mac-binhex40"}, {"sit", "application/x-stuffit"},
      {"zip", "application/x-zip-compressed"}, {"shar", "application/x-shar"}, {"tar", "application/x-tar"},
      {"gtar", "application/x-gtar"}, {"cpio", "application/x-cpio"}, {"csh", "application/x-csh"},
      {"sh", "application/x-sh"}, {"tcl", "application/x-tcl"}, {"pl", "application/x-perl"},
      {"mocha", "application/x-javascript"}, {"js", "application/x-javascript"},
      {"pac", "application/x-ns-proxy-autoconfig"}, {"Z", "application/x-compress"}, {"gz", "application/x-gzip"},
      {"bin", "application/octet-stream"}, {"exe", "application/octet-stream"},
      // Document formats of the common Japanese office programs.
      {"jtd", "application/x-js-taro"}, {"jtt", "application/x-js-taro"}, {"jaw", "application/x-js-taro"},
      {"jbw", "application/x-js-taro"}, {"juw", "application/x-js-taro"}, {"jfw", "application/x-js-taro"},
      {"jvw", "application/x-js-taro"}, {"jxw", "application/x-js-taro"}, {"jsw", "application/x-js-taro"},
      {"wk1", "application/x-123"}, {"wk3", "application/x-123"}, {"wk4", "application/x-123"},
      {"wks", "application/x-123"}, {"123", "application/x-123"},
  };
  for (const Row& row : kRows) {
    std::string_view e = row.extension;
    if (e.size() == extension.size() && StartsNoCase(extension, e)) return std::string(row.type);
  }
  return std::nullopt;
}

}  // namespace becky
