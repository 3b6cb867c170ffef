/*
 * Reads what other programs hand over, a command line or the item of a request, into plain fields,
 * and packs answers into byte strings. The command line and the open request both pass their
 * address through IsOpenableUrl before storing it, and numbers go through ReadNumber with the
 * range the caller sets. A parser refuses by returning false, and ParseCommandLine also gives a
 * reason. Nothing is kept between calls.
 */
#include "lookwell/requests.h"

#include <cstdlib>

namespace lookwell {

namespace {

constexpr size_t kMaxUrl = 4096;

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Eleven characters hold the longest 32-bit value, "-2147483648", and keep v below 10^11, so the
// sum cannot overflow before the range is checked. A lone "-", a "+" or a space is refused, and
// out is written only on success.
bool ReadNumber(std::string_view text, long long low, long long high, long long* out) {
  if (text.empty() || text.size() > 11) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  if (text[0] == '-') v = -v;
  if (v < low || v > high) return false;
  *out = v;
  return true;
}

// Low byte first whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
void PutWord(std::string* out, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(u >> (8 * i) & 0xFF));
}

// A backslash is escaped as well as a quote, so a text ending in one cannot swallow the closing
// quote.
void PutQuoted(std::string* out, const std::string& text) {
  out->push_back('"');
  for (char c : text) {
    if (c == '"' || c == '\\') out->push_back('\\');
    out->push_back(c);
  }
  out->push_back('"');
}

bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

}  // namespace

bool IsOpenableUrl(std::string_view url) {
  if (url.empty() || url.size() > kMaxUrl || url[0] == '-') return false;
  for (unsigned char c : url)
    if (IsControl(c)) return false;
  size_t i = 0;
  auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!isAlpha(url[0])) return false;
  while (i < url.size() && (isAlpha(url[i]) || (url[i] >= '0' && url[i] <= '9') || url[i] == '+' ||
                            url[i] == '-' || url[i] == '.'))
    ++i;
  // A scheme needs two characters at least, so "C:\x.htm" stops at i = 1 and is left to FileUrlOf
  // as a drive path.
  return i >= 2 && i < url.size() && url[i] == ':';
}

std::string FileUrlOf(const std::string& path, const std::string& folder) {
  if (path.empty()) return {};
  for (unsigned char c : path)
    if (IsControl(c)) return {};
  const bool drive = path.size() >= 2 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                     path[1] == ':';
  std::string full = drive || path[0] == '/' ? path : folder + (folder.empty() || folder.back() != '/' ? "/" : "") + path;
  std::string url = drive ? "file:///" : "file://";
  for (char c : full) {
    if (drive && c == '\\') c = '/';
    // These would end the path: the query and the fragment of a URL, and its escapes.
    if (c == '%') url += "%25";
    else if (c == '#') url += "%23";
    else if (c == '?') url += "%3F";
    else url += c;
  }
  return url;
}

bool ParseCommandLine(const std::vector<std::string>& words, CommandLine* out, std::string* error,
                      const std::string& folder) {
  *out = CommandLine{};
  bool noPage = false;
  auto fail = [&](const std::string& why) {
    *error = why;
    return false;
  };
  auto setUrl = [&](const std::string& word) {
    // An empty url means no address yet. noPage catches an address after "-n"; the opposite order
    // is caught in the "-n" branch.
    if (!out->url.empty() || noPage) return fail("more than one address: " + word);
    // A word without a scheme is a file's path, relative to the current folder.
    const std::string url = IsOpenableUrl(word) || word.empty() || word[0] == '-' ? word : FileUrlOf(word, folder);
    // An empty word or one beginning with "-" was not turned into a path, so it fails here: "-a"
    // followed by "-nf" is refused, not opened as a file.
    if (!IsOpenableUrl(url)) return fail("not an address the viewer opens: " + word);
    out->url = url;
    return true;
  };
  static const char* const kFeatures[] = {"-nf", "-nt", "-nj", "-nm", "-nu", "-ni", "-ns"};
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.size() > kMaxUrl) return fail("an argument is too long");
    long long n = 0;
    // The options that begin with "/" must be matched before the last branch, which would take
    // them for absolute paths.
    if (StartsWith(w, "/plpl/")) {
      out->scripted = true;
      out->scriptInit = w.substr(6);
    } else if (w == "/s") {
      // The options of a script window follow.
    } else if (w == "-n") {
      if (!out->url.empty()) return fail("an address and -n");
      noPage = true;
    } else if (w == "-a") {
      if (i + 1 >= words.size()) return fail("-a without an address");
      if (!setUrl(words[++i])) return false;
    } else if (StartsWith(w, "-w/") || StartsWith(w, "-h/")) {
      if (!ReadNumber(std::string_view(w).substr(3), 1, 10000, &n)) return fail("not a size: " + w);
      (w[1] == 'w' ? out->width : out->height) = static_cast<int>(n);
    } else if (StartsWith(w, "-t/")) {
      out->target = w.substr(3);
    } else if (!w.empty() && w[0] == '-') {
      bool known = false;
      for (const char* f : kFeatures) known = known || w == f;
      if (!known) return fail("unknown option: " + w);
      out->features.push_back(w);
    } else if (!setUrl(w)) {
      return false;
    }
  }
  return true;
}

bool ParseOpenUrl(std::string_view item, OpenUrl* out) {
  if (item.size() < 2 || item.size() > kMaxUrl + 64 || item[0] != '"') return false;
  // The address is not escaped: it ends at the next quote, as the callers write it.
  const size_t close = item.find('"', 1);
  if (close == std::string_view::npos) return false;
  const std::string_view url = item.substr(1, close - 1);
  if (!IsOpenableUrl(url)) return false;
  std::string_view rest = item.substr(close + 1);
  int32_t id = -1;
  if (!rest.empty()) {
    if (rest[0] != ',') return false;
    // Fields: file, window id, flags, ...
    const size_t second = rest.find(',', 1);
    if (second != std::string_view::npos) {
      const size_t third = rest.find(',', second + 1);
      const std::string_view field = rest.substr(second + 1, third == std::string_view::npos ? rest.npos : third - second - 1);
      long long v = 0;
      if (!field.empty()) {
        // Signed and unsigned spellings of an id are both taken: 4294967295 and -1 give the same
        // windowId.
        if (!ReadNumber(field, INT32_MIN, UINT32_MAX, &v)) return false;
        id = static_cast<int32_t>(static_cast<uint32_t>(v));
      }
    }
  }
  // Written only once the whole item has passed, so a refusal leaves out as it was.
  out->url.assign(url);
  out->windowId = id;
  return true;
}

bool ParseWindowId(std::string_view item, int32_t* id) {
  // Without a comma the count is npos and the whole item is read as the number.
  const size_t comma = item.find(',');
  long long v = 0;
  if (!ReadNumber(item.substr(0, comma), INT32_MIN, UINT32_MAX, &v)) return false;
  *id = static_cast<int32_t>(static_cast<uint32_t>(v));
  return true;
}

std::string IdAnswer(int32_t id) {
  std::string out;
  PutWord(&out, id);
  return out;
}

std::string WindowListAnswer(const std::vector<int32_t>& ids) {
  std::string out;
  for (int32_t id : ids) PutWord(&out, id);
  // The 0 marks the end, so an id of 0 within ids would look like the end to a reader.
  PutWord(&out, 0);
  return out;
}

std::string WindowInfoAnswer(const std::string& url, const std::string& title) {
  std::string out;
  PutQuoted(&out, url);
  out.push_back(',');
  PutQuoted(&out, title);
  return out;
}

}  // namespace lookwell
