// The listing page of a folder (local or FTP): an HTTP/1.0 response whose HTML lists folders and
// files with their icons, sizes and dates.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "accessdesk/accessdesk.h"
#include "ftpaccess.h"
#include "internal.h"
#include "win32/markup.h"
#include "win32/strings.h"

using accessdesk::detail::Lead;
using accessdesk::detail::LowerAscii;

namespace {

struct FileType {
  const char* type;
  const char* icon;
  const char* patterns[11];
};

const FileType kFileTypes[] = {
    {"Text", "internal_icon_text", {"txt", "text"}},
    {"HTML", "internal_icon_html", {"htm", "html"}},
    {"Binary", "internal_icon_binary", {"exe", "com", "dll", "ocx", "bin"}},
    {"Image", "internal_icon_image", {"gif", "jpeg", "jpg", "jpe", "bmp", "xbm", "rgb", "tif", "tiff", "mag", "pcd"}},
    {"Movie", "internal_icon_movie", {"mpeg", "mpg", "mpe", "qt", "mov", "avi"}},
    {"Sound", "internal_icon_sound", {"wav", "au", "snd", "aif", "aiff", "aifc"}},
    {"Scrivlet", "internal_icon_scrivlet", {"v?s", "vsx", "vsy"}},
    {"Drawen", "internal_icon_drawen", {"v?d"}},
    {"Gridlore", "internal_icon_gridlore", {"v?g"}},
    {"Compress", "internal_icon_compress", {"lzh", "gz", "z", "zip", "tar"}},
};

bool MatchExtension(const char* ext, const char* pattern) {
  if (std::strlen(ext) != std::strlen(pattern)) return false;
  for (size_t i = 0; ext[i]; ++i) {
    unsigned char e = static_cast<unsigned char>(ext[i]);
    if (Lead(e) && ext[i + 1]) {  // a double-byte character matches only itself
      if (ext[i] != pattern[i] || ext[i + 1] != pattern[i + 1]) return false;
      ++i;
      continue;
    }
    if (Lead(static_cast<unsigned char>(pattern[i]))) return false;
    if (ext[i] != '?' && pattern[i] != '?' && LowerAscii(ext[i]) != LowerAscii(pattern[i])) return false;
  }
  return true;
}

bool Before(const ListingEntry& a, const ListingEntry& b) {
  return lstrcmpiA(a.name, b.name) < 0;
}

}  // namespace

std::string PageText(std::string_view text) { return pel::markup::Escape(text); }

namespace {
std::string Href(const ListingEntry& e) {
  return PageText(static_cast<const char*>(e.link.IsEmpty() ? e.name : e.link));
}
}  // namespace

void GetFileTypeIcon(const char* name, CAccString& type, CAccString& icon) {
  type = "Unknown";
  icon = "internal_icon_unknown";
  const char* dot = name ? std::strrchr(name, '.') : nullptr;
  if (!dot || !dot[1]) return;
  for (const FileType& t : kFileTypes)
    for (const char* pattern : t.patterns)
      if (pattern && MatchExtension(dot + 1, pattern)) {
        type = t.type;
        icon = t.icon;
        return;
      }
}

void BuildListingPage(const char* message, const char* url, std::vector<ListingEntry> folders,
                      std::vector<ListingEntry> files, CAccString& page) {
  const std::string base(url ? url : "");
  std::string out = "HTTP/1.0 200 Document follows\r\nContent-Type: text/html\r\n\r\n";
  const std::string shown = PageText(base);
  out += "<HTML>\r\n<HEAD>\r\n<TITLE>" + shown + " の一覧</TITLE>\r\n<BASE HREF=\"" + shown;
  if (base.empty() || base.back() != '/') out += "/";
  out += "\">\r\n</HEAD>\r\n<BODY>\r\n<H3>" + shown + " の一覧</H3>\r\n<PRE>\r\n";
  if (message && *message) out += std::string("<HR>\r\n") + message + "<HR>\r\n";

  const char kParent[] = "親ディレクトリ";
  int width = static_cast<int>(std::strlen(kParent));
  for (const auto* list : {&folders, &files})
    for (const ListingEntry& e : *list) width = std::max(width, e.name.GetLength());
  const int column = width + 4;  // "</A>" fills the field's first four extra bytes
  auto parentFirst = [](const ListingEntry& a, const ListingEntry& b) {
    bool pa = !std::strcmp(a.name, "../"), pb = !std::strcmp(b.name, "../");
    if (pa != pb) return pa;
    return Before(a, b);
  };
  std::stable_sort(folders.begin(), folders.end(), parentFirst);
  std::stable_sort(files.begin(), files.end(), Before);
  char date[64];
  auto pad = [&](const ListingEntry& e) { return std::string(static_cast<size_t>(std::max(0, column - e.name.GetLength() - 4)), ' '); };
  for (const ListingEntry& e : folders) {
    if (!std::strcmp(e.name, "../")) {
      out += std::string("<IMG SRC=\"internal_icon_parentdir\" ALT=\"[Dir Up]\"><A HREF=\"../\">") + kParent + "</A>\r\n";
      continue;
    }
    const std::string name = PageText(static_cast<const char*>(e.name));
    std::snprintf(date, sizeof date, "                   %02d/%02d/%02d %02d:%02d:%02d\r\n", e.year, e.month, e.day,
                  e.hour, e.minute, e.second);
    out += "<IMG SRC=\"internal_icon_directory\" ALT=\"[Dir]\"><A HREF=\"" + Href(e) + "\">" + name + "</A>" + pad(e) + date;
  }
  for (const ListingEntry& e : files) {
    CAccString type, icon;
    GetFileTypeIcon(e.name, type, icon);
    const std::string name = PageText(static_cast<const char*>(e.name));
    std::snprintf(date, sizeof date, "  %10d ﾊﾞｲﾄ  %02d/%02d/%02d %02d:%02d:%02d\r\n", e.size, e.year, e.month, e.day, e.hour,
                  e.minute, e.second);
    out += std::string("<IMG SRC=\"") + static_cast<const char*>(icon) + "\" ALT=\"[" + static_cast<const char*>(type) +
           "]\"><A HREF=\"" + Href(e) + "\">" + name + "</A>" + pad(e) + date;
  }
  out += "</PRE>\r\n</BODY>\r\n</HTML>\r\n";
  page = out.c_str();
}
