// nwr-tool: newsrender by hand.
//   nwr-tool render ARTICLE OUTDIR [--nntp]   renders an article (a message file; --nntp: already
//       dot-stuffed as NNTP sends it) and copies the main file and every part file to OUTDIR:
//       main.htm (the file as made), article.html (display header and body, to look at),
//       part-N.SUFFIX, and parts.txt with one line per file: key, type, original name, body
//       position, file name.
//   nwr-tool compose TEXT [FILE...]             prints the posting made of a text and files.
//   nwr-tool conv ARTICLE                       prints the article converted to Shift-JIS.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "newsrender/newsrender.h"
#include "table.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"

namespace fs = pel::win32::fs;

namespace {

int Usage() {
  std::fprintf(stderr, "usage: nwr-tool render ARTICLE OUTDIR [--nntp] | compose TEXT [FILE...] | conv ARTICLE\n");
  return 2;
}

// Paths come from the terminal in UTF-8; the system's own form is CP932.
std::string SystemPath(const char* arg) { return pel::cp932::FromUtf8(arg).value_or(arg); }

void Print(const std::string& bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

int Render(const std::string& path, const std::string& outdir, bool nntp) {
  auto raw = fs::ReadWholeFile(path);
  if (!raw) {
    std::fprintf(stderr, "nwr-tool: cannot read %s\n", path.c_str());
    return 1;
  }
  std::string data = *raw;
  if (!nntp) {
    std::string stuffed;
    for (size_t i = 0; i < data.size(); ++i) {
      if (data[i] == '.' && (i == 0 || data[i - 1] == '\n' || data[i - 1] == '\r')) stuffed += '.';
      stuffed += data[i];
    }
    data = stuffed;
  }
  size_t slash = path.find_last_of('/');
  std::string url = "news:" + (slash == std::string::npos ? path : path.substr(slash + 1));
  int h = NWROpen(url.c_str());
  if (h <= 0) {
    std::fprintf(stderr, "nwr-tool: no handle\n");
    return 1;
  }
  // Blocks of an odd size, as the network hands them over.
  for (size_t at = 0; at < data.size(); at += 1000) {
    size_t n = std::min<size_t>(1000, data.size() - at);
    if (!NWRSetData(h, reinterpret_cast<const unsigned char*>(data.data() + at), static_cast<int>(n))) {
      std::fprintf(stderr, "nwr-tool: data refused\n");
      return 1;
    }
  }
  if (!NWRSetData(h, nullptr, 0)) {
    std::fprintf(stderr, "nwr-tool: the article was not rendered\n");
    return 1;
  }
  nwr::Table& table = nwr::Table::Get();
  std::lock_guard<std::recursive_mutex> hold(table.lock);
  std::string list, key = table.articles.at(h).key;
  for (const auto& [k, file] : table.parts) {
    if (k != key && !k.starts_with(key + "?part=")) continue;
    auto bytes = fs::ReadWholeFile(file->path);
    if (!bytes) continue;
    std::string number = k == key ? "" : k.substr(key.size() + 6);
    size_t dot = file->path.rfind('.');
    std::string name = number.empty() ? "main.htm" : "part-" + number + file->path.substr(dot);
    if (!fs::WriteWholeFile(outdir + "/" + name, *bytes)) {
      std::fprintf(stderr, "nwr-tool: cannot write %s/%s\n", outdir.c_str(), name.c_str());
      return 1;
    }
    list += (number.empty() ? "-" : number) + "\t" + file->contentType + "\t" + file->originalName + "\t" +
            std::to_string(file->bodyPos) + "\t" + name + "\n";
    if (number.empty()) {
      std::string page = "<html><head><meta charset=\"shift_jis\"></head><body>\n" + file->fullHeader +
                         bytes->substr(static_cast<size_t>(file->bodyPos)) + "</body></html>\n";
      fs::WriteWholeFile(outdir + "/article.html", page);
    }
  }
  fs::WriteWholeFile(outdir + "/parts.txt", list);
  Print(list);
  NWRClose(h);
  return 0;
}

int Compose(const std::string& textPath, const std::vector<std::string>& files) {
  auto text = fs::ReadWholeFile(textPath);
  if (!text) {
    std::fprintf(stderr, "nwr-tool: cannot read %s\n", textPath.c_str());
    return 1;
  }
  CStringArray list;
  for (const std::string& f : files) list.Add(CString(f.c_str()));
  CString message;
  int length = 0;
  if (!NWRMakeMultiPart(text->c_str(), nullptr, &list, nullptr, message, &length)) {
    std::fprintf(stderr, "nwr-tool: nothing was composed\n");
    return 1;
  }
  Print(message.str());
  return 0;
}

int Conv(const std::string& path) {
  auto raw = fs::ReadWholeFile(path);
  if (!raw) {
    std::fprintf(stderr, "nwr-tool: cannot read %s\n", path.c_str());
    return 1;
  }
  int length = 0;
  NWRConvKanjiCodeFromBuff(reinterpret_cast<const unsigned char*>(raw->data()), static_cast<int>(raw->size()), nullptr,
                           0, &length);
  std::vector<char> out(static_cast<size_t>(length) + 1);
  if (length <= 0 || !NWRConvKanjiCodeFromBuff(reinterpret_cast<const unsigned char*>(raw->data()),
                                               static_cast<int>(raw->size()), out.data(), length, &length)) {
    std::fprintf(stderr, "nwr-tool: nothing was converted\n");
    return 1;
  }
  Print(std::string(out.data(), static_cast<size_t>(length)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string command = argv[1];
  if (command == "render" && (argc == 4 || (argc == 5 && std::strcmp(argv[4], "--nntp") == 0)))
    return Render(SystemPath(argv[2]), SystemPath(argv[3]), argc == 5);
  if (command == "compose") {
    std::vector<std::string> files;
    for (int i = 3; i < argc; ++i) files.push_back(SystemPath(argv[i]));
    return Compose(SystemPath(argv[2]), files);
  }
  if (command == "conv" && argc == 3) return Conv(SystemPath(argv[2]));
  return Usage();
}
