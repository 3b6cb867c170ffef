// vixquery [--english] [--count N] [--related] [--plain-folder] [--condition TEXT] [--filter PATTERNS]
//          [--mode 1|2] [--interactive] --db FOLDER [--db FOLDER...] [--] QUERY... | --queries FILE | --time-queries FILE
// Creates the search-session server by ProgID, opens the databases, runs the query and prints
// the ranked documents (rank, score, title, file) and, with --related, the related words. The
// words of the query may come as one argument or several. A box built by LWDBBLDE is English,
// one built by LWDBBLDJ Japanese: its size file says which, and the server of its language
// searches it (--english says so for a folder that is no box).
// A folder that holds no search database is refused unless --plain-folder asks the server to
// search its files as they stand. --condition and --filter narrow the hits (words the documents
// must hold, file name patterns), --mode 1 asks for every word of the query in each hit, and
// --interactive lets the server show its failures itself. --queries runs every line of FILE as
// a query of one session, each announced by "query: " (a failed query is reported and the
// session goes on; the run then ends 1).
// --time-queries runs each line of FILE the same way and prints, for each, the hit count and
// the milliseconds of building the query and searching (what a benchmark compares).
// Arguments are read and output is written in the terminal's UTF-8.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "com/callarg.h"
#include "com/com.h"
#include "com/owned.h"
#include "win32/codepage.h"
#include "win32/path.h"
#include "win32/stateroot.h"

namespace {

using pel::com::ComPtr;
using pel::com::Variant;

// The server's DISPIDs as its clients know them.
constexpr DISPID kRsPreferenceFile = 11, kRsInteractive = 12, kRsCreateSearchSession = 15, kRsCreateViewer = 17,
                 kRsTerminate = 33;
constexpr DISPID kSsSetOption = 3, kSsCondition = 20, kSsFilter = 21, kSsQuery = 19, kSsSearch = 26, kSsBuildQuery = 28, kSsRelatedWords = 31, kSsOpenDatabase = 35,
                 kSsResult = 6, kSsRelatedRun = 17;
constexpr DISPID kSsvDocuments = 6, kSsvClose = 25;
constexpr DISPID kDsCount = 7, kDsCurrent = 8, kDsScore = 10, kDsFieldText = 21;
constexpr DISPID kDbName = 6;
constexpr DISPID kWcCount = 8, kWcItem = 0, kWWord = 5, kWScore = 10;

// Bytes of the terminal's text that are not UTF-8 (or have no CP932 form) become blanks, so
// the words around them still count.
std::string ToSystem(const std::string& utf8) { return pel::cp932::FromUtf8Lossy(utf8, ' '); }

// A box's folder (its Linux path) holds the engine's object file table: the builder's
// "source.oft" is looked at first, any other one found by listing the folder.
bool HoldsSearchDatabase(const std::string& linux) {
  struct stat table {};
  if (stat((linux + "/source.oft").c_str(), &table) == 0) return true;
  DIR* d = opendir(linux.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    size_t n = strlen(e->d_name);
    if (n > 4 && strcasecmp(e->d_name + n - 4, ".oft") == 0) found = true;
  }
  closedir(d);
  return found;
}
std::string ToTerminal(const std::string& cp932) { return pel::cp932::ToUtf8Lossy(cp932); }

// A document's file as the file system names it; control characters of the name are shown
// escaped, so that one result stays one line. A location that is no path (a mail's folder and
// message) is shown as it stands, never as a file of the current folder.
std::string FileToTerminal(const std::string& file) {
  const bool path = !file.empty() && (file[0] == '/' || file[0] == '\\' || (file.size() > 2 && file[1] == ':'));
  auto linux = path ? pel::win32::ToLinuxPath(file) : std::nullopt;
  std::string out;
  for (unsigned char c : linux ? *linux : ToTerminal(file)) {
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A failed call: the server's own message when it raised one.
struct CallError {
  std::string message;
};

using Arg = pel::com::CallArg;

void Invoke(IDispatch* obj, DISPID id, WORD flags, std::vector<Arg>&& args, VARIANT* result) {
  std::vector<VARIANT> raw;
  for (auto& a : args) raw.push_back(a.v);
  EXCEPINFO ex{};
  HRESULT hr = pel::com::InvokeByDispid(obj, id, flags, raw.data(), UINT(raw.size()), result, &ex);
  pel::com::UniqueBstr source(ex.bstrSource), description(ex.bstrDescription), helpFile(ex.bstrHelpFile);
  if (hr == DISP_E_EXCEPTION) throw CallError{pel::com::Cp932FromBstr(description.get())};
  if (FAILED(hr)) {
    char buf[80];
    snprintf(buf, sizeof buf, "DISPID %ld failed (0x%08lX)", long(id), (unsigned long)hr);
    throw CallError{buf};
  }
}

ComPtr<IDispatch> Obj(IDispatch* obj, DISPID id, WORD flags, std::vector<Arg>&& args = {}) {
  Variant r;
  Invoke(obj, id, flags, std::move(args), &r);
  if (r.vt != VT_DISPATCH || !r.pdispVal) throw CallError{"DISPID " + std::to_string(id) + " gave no object"};
  return ComPtr<IDispatch>(r.pdispVal);
}
LONG Long(IDispatch* obj, DISPID id, WORD flags = DISPATCH_PROPERTYGET, std::vector<Arg>&& args = {}) {
  Variant r, v;
  Invoke(obj, id, flags, std::move(args), &r);
  if (FAILED(VariantChangeType(&v, &r, 0, VT_I4))) throw CallError{"DISPID " + std::to_string(id) + " gave no number"};
  return v.lVal;
}
double Double(IDispatch* obj, DISPID id) {
  Variant r, v;
  Invoke(obj, id, DISPATCH_PROPERTYGET, {}, &r);
  if (FAILED(VariantChangeType(&v, &r, 0, VT_R8))) return 0;
  return v.dblVal;
}
std::string Text(IDispatch* obj, DISPID id, WORD flags = DISPATCH_PROPERTYGET, std::vector<Arg>&& args = {}) {
  Variant r;
  Invoke(obj, id, flags, std::move(args), &r);
  return r.vt == VT_BSTR ? pel::com::Cp932FromBstr(r.bstrVal) : std::string();
}
void Put(IDispatch* obj, DISPID id, Arg&& value) {
  std::vector<Arg> a;
  a.push_back(std::move(value));
  Invoke(obj, id, DISPATCH_PROPERTYPUT, std::move(a), nullptr);
}
template <class... A>
std::vector<Arg> Args(A&&... a) {
  std::vector<Arg> v;
  (v.push_back(std::forward<A>(a)), ...);
  return v;
}

constexpr char kUsage[] =
    "usage: vixquery [--english] [--count N] [--related] [--prefs FILE] [--plain-folder] "
    "[--condition TEXT] [--filter PATTERNS] [--mode 1|2] [--interactive] --db FOLDER [--db FOLDER...] "
    "[--] QUERY... | --queries FILE | --time-queries FILE\n";

int Usage(const std::string& why = {}) {
  if (!why.empty()) std::fprintf(stderr, "vixquery: %s\n", why.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

int Help() {
  std::fputs(kUsage, stdout);
  std::fputs(
      "Asks the search server a question in plain words and prints the best documents: rank, score,\n"
      "title and file (a log entry as its log file and entry, a mail as its folder and message).\n"
      "  --db FOLDER        a box (the folder LWDBBLDJ or LWDBBLDE built); give it again for more\n"
      "  --count N          print the first N documents (10)\n"
      "  --related          also print the words the best documents share with the query, best first\n"
      "  --condition TEXT   keep only documents that hold these words (\"-word\": that lack it)\n"
      "  --filter PATTERNS  keep only documents whose file name matches one of the patterns (*.txt;a*)\n"
      "  --mode 1|2         1: every word of the query must be in a document; 2: the query as it is\n"
      "  --english          the English server, for a folder that is no box (a box says its language)\n"
      "  --plain-folder     search the files of a folder that holds no box, as they stand\n"
      "  --prefs FILE       the server's preference file\n"
      "  --interactive      the server shows its failures itself\n"
      "  --queries FILE     every line of FILE is a query of one session, each announced by \"query: \"\n"
      "  --time-queries FILE  each line's hit count and milliseconds\n",
      stdout);
  return 0;
}

// A box's language, as the builder's size file names it ('J' or 'E'); 0 when the folder holds
// no size file of a builder.
char BoxLanguage(const std::string& linux) {
  std::FILE* f = std::fopen((linux + "/source.siz").c_str(), "rb");
  if (!f) return 0;
  unsigned char head[16] = {};
  const size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  if (got < sizeof head || std::memcmp(head, "SIZ     LWDBBLD", 15) != 0) return 0;
  return head[15] == 'E' || head[15] == 'J' ? static_cast<char>(head[15]) : 0;
}

struct Options {
  bool english = false, related = false, plainFolders = false, interactive = false;
  long count = 10, mode = 0;
  std::string prefs, condition, filter;
  std::vector<std::string> dbs;
  std::vector<std::string> queries;
  bool session = false;  // --queries: each query announced, a failed one does not end the run
  bool timed = false;    // --time-queries: each query timed, nothing listed
};

void Ask(const Options& o, IDispatch* rs, IDispatch* ss, const std::string& query);

double Milliseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

int Run(const Options& o) {
  const char* progId = o.english ? "PL.VixA.RunSession.1" : "PL.Vix.RunSession.1";
  CLSID clsid;
  if (FAILED(pel::com::ClassFromProgId(progId, &clsid))) {
    std::fprintf(stderr, "vixquery: %s is not registered (regsvr vixsession.so)\n", progId);
    return 1;
  }
  ComPtr<IDispatch> rs;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                IID_IDispatch, rs.OutVoid());
  if (FAILED(hr) || !rs) {
    std::fprintf(stderr, "vixquery: cannot create %s (0x%08lX)\n", progId, (unsigned long)hr);
    return 1;
  }
  int code = 0;
  try {
    Put(rs.Get(), kRsPreferenceFile, Arg(o.prefs));
    Put(rs.Get(), kRsInteractive, Arg::Bool(o.interactive));
    ComPtr<IDispatch> ss = Obj(rs.Get(), kRsCreateSearchSession, DISPATCH_METHOD, Args(Arg(std::string("Work"))));
    for (const std::string& folder : o.dbs) {
      ComPtr<IDispatch> db = Obj(ss.Get(), kSsOpenDatabase, DISPATCH_METHOD, Args(Arg(folder)));
      std::printf("database: %s\n", ToTerminal(Text(db.Get(), kDbName)).c_str());
    }
    Put(ss.Get(), kSsCondition, Arg(o.condition));
    Put(ss.Get(), kSsFilter, Arg(o.filter));
    if (o.mode)
      Invoke(ss.Get(), kSsSetOption, DISPATCH_METHOD, Args(Arg(std::string("InputMode")), Arg(LONG(o.mode)), Arg(LONG(1))),
             nullptr);
    for (size_t q = 0; q < o.queries.size(); ++q) {
      if (o.timed) {
        const double start = Milliseconds();
        Put(ss.Get(), kSsQuery, Arg(o.queries[q]));
        try {
          Long(ss.Get(), kSsBuildQuery, DISPATCH_METHOD);
        } catch (const CallError&) {
        }
        if (Long(ss.Get(), kSsSearch, DISPATCH_METHOD) == 0) throw CallError{"the search failed"};
        const LONG found = Long(Obj(ss.Get(), kSsResult, DISPATCH_PROPERTYGET).Get(), kDsCount);
        std::printf("query %zu\thits %ld\t%.3f ms\n", q + 1, long(found), Milliseconds() - start);
        continue;
      }
      if (o.session) std::printf("query: %s\n", ToTerminal(o.queries[q]).c_str());
      try {
        Ask(o, rs.Get(), ss.Get(), o.queries[q]);
      } catch (const CallError& e) {
        if (!o.session) throw;
        // The session goes on; the run says that a query failed.
        std::fprintf(stderr, "vixquery: query %zu: %s\n", q + 1, ToTerminal(e.message).c_str());
        code = 1;
      }
      std::fflush(stdout);
    }
  } catch (const CallError& e) {
    std::fprintf(stderr, "vixquery: %s\n", ToTerminal(e.message).c_str());
    code = 1;
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "vixquery: the results could not be written\n");
    code = 1;
  }
#ifndef __SANITIZE_ADDRESS__
  // The run ends here: what the server holds (the boxes' files, their mappings and share
  // claims, the gate's hold, the registry's read lock) the kernel lets go of at exit, as the
  // server's teardown would, without its thirty calls. Exit handlers still run. The sanitizer
  // build tears down, so that its leak check sees every object let go.
  std::exit(code);
#endif
  try {
    Invoke(rs.Get(), kRsTerminate, DISPATCH_METHOD, {}, nullptr);
  } catch (const CallError&) {
  }
  return code;
}

// The server's word for a box that a commit replaced after the search.
constexpr const char kBoxChanged[] = "the box was updated after the search";

// A search and its first rows, printed only once all were read.
std::string Rows(const Options& o, IDispatch* rs, IDispatch* ss) {
  if (Long(ss, kSsSearch, DISPATCH_METHOD) == 0) throw CallError{"the search failed"};
  LONG hits = Long(Obj(ss, kSsResult, DISPATCH_PROPERTYGET).Get(), kDsCount);
  std::string out = "hits: " + std::to_string(hits) + "\n";
  if (hits > 0) {
    ComPtr<IDispatch> ssv =
        Obj(rs, kRsCreateViewer, DISPATCH_METHOD, Args(Arg(std::string("Work")), Arg(std::string("DocView"))));
    ComPtr<IDispatch> ds = Obj(ssv.Get(), kSsvDocuments, DISPATCH_PROPERTYGET);
    for (LONG n = 1; n <= hits && n <= o.count; ++n) {
      Put(ds.Get(), kDsCurrent, Arg(n));
      std::string title = Text(ds.Get(), kDsFieldText, DISPATCH_METHOD, Args(Arg(std::string("title"))));
      std::string file = Text(ds.Get(), kDsFieldText, DISPATCH_METHOD, Args(Arg(std::string("file"))));
      // A document of a log or mail store: the store's scheme names where its location lies.
      const std::string protocol = Text(ds.Get(), kDsFieldText, DISPATCH_METHOD, Args(Arg(std::string("protocol"))));
      const bool stored = !protocol.empty() && strcasecmp(protocol.c_str(), "file") != 0 &&
                          strncasecmp(protocol.c_str(), "http", 4) != 0 && strncasecmp(protocol.c_str(), "ftp", 3) != 0;
      char score[32];
      std::snprintf(score, sizeof score, "%.4f", Double(ds.Get(), kDsScore));
      out += std::to_string(n) + "\t" + score + "\t" + ToTerminal(title) + "\t" +
             (stored ? ToTerminal(protocol) + ":" : std::string()) + FileToTerminal(file) + "\n";
    }
    ds.Reset();
    Invoke(ssv.Get(), kSsvClose, DISPATCH_METHOD, {}, nullptr);
  }
  return out;
}

// One query of the session: its hits and, when asked, its related words.
void Ask(const Options& o, IDispatch* rs, IDispatch* ss, const std::string& query) {
  Put(ss, kSsQuery, Arg(query));
  LONG words = 0;
  try {
    words = Long(ss, kSsBuildQuery, DISPATCH_METHOD);
  } catch (const CallError&) {
    // no query vectors: the search still runs
  }
  if (words == 0) std::fprintf(stderr, "vixquery: the query holds no word that can be searched\n");
  // A commit between the search and the reads of its rows: the query is asked again.
  for (int attempt = 1;; ++attempt) {
    try {
      std::printf("%s", Rows(o, rs, ss).c_str());
      break;
    } catch (const CallError& e) {
      if (attempt == 3 || e.message.find(kBoxChanged) == std::string::npos) throw;
    }
  }
  if (o.related) {
    Put(ss, kSsRelatedRun, Arg::Bool(true));
    Long(ss, kSsSearch, DISPATCH_METHOD);
    Variant words;
    Arg ref;
    ref.v.vt = VT_BYREF | VT_VARIANT;
    ref.v.pvarVal = &words;
    std::vector<Arg> a;
    a.push_back(std::move(ref));
    Long(ss, kSsRelatedWords, DISPATCH_METHOD, std::move(a));
    Put(ss, kSsRelatedRun, Arg::Bool(false));
    if (words.vt == VT_DISPATCH && words.pdispVal) {
      LONG n = Long(words.pdispVal, kWcCount);
      std::printf("related: %ld\n", long(n));
      for (LONG i = 1; i <= n; ++i) {
        ComPtr<IDispatch> w = Obj(words.pdispVal, kWcItem, DISPATCH_METHOD | DISPATCH_PROPERTYGET, Args(Arg(i)));
        std::printf("  %.4f\t%s\n", Double(w.Get(), kWScore), ToTerminal(Text(w.Get(), kWWord)).c_str());
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return Help();
  }
  pel::RequireStateRoot("vixquery");
  Options o;
  bool englishAsked = false;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--english") {
      o.english = englishAsked = true;
    } else if (a == "--related") {
      o.related = true;
    } else if (a == "--plain-folder") {
      o.plainFolders = true;
    } else if (a == "--interactive") {
      o.interactive = true;
    } else if ((a == "--condition" || a == "--filter") && i + 1 < argc) {
      (a == "--condition" ? o.condition : o.filter) = ToSystem(argv[++i]);
    } else if (a == "--mode" && i + 1 < argc) {
      o.mode = std::strtol(argv[++i], nullptr, 10);
      // The server answers a mode it does not know with its own message.
      if (o.mode < 1) return Usage("--mode takes 1 or 2");
    } else if ((a == "--queries" || a == "--time-queries") && i + 1 < argc) {
      o.timed = a == "--time-queries";
      std::FILE* in = std::fopen(argv[++i], "rb");
      if (!in) {
        std::fprintf(stderr, "vixquery: cannot read %s\n", argv[i]);
        return 1;
      }
      char line[4096];
      while (std::fgets(line, sizeof line, in)) {
        std::string q = line;
        while (!q.empty() && (q.back() == '\n' || q.back() == '\r')) q.pop_back();
        if (!q.empty()) o.queries.push_back(ToSystem(q));
      }
      std::fclose(in);
      o.session = true;
    } else if ((a == "--db" || a == "--count" || a == "--prefs") && i + 1 < argc) {
      std::string v = argv[++i];
      if (a == "--db")
        o.dbs.push_back(pel::win32::FromLinuxPath(v));
      else if (a == "--prefs")
        o.prefs = pel::win32::FromLinuxPath(v);
      else if ((o.count = std::strtol(v.c_str(), nullptr, 10)) < 1)
        return Usage("--count takes a number above 0");
    } else if (a == "--") {
      // A query may begin with dashes.
      for (++i; i < argc; ++i) rest.push_back(argv[i]);
    } else if (a.rfind("--", 0) == 0) {
      const bool takesValue = a == "--db" || a == "--count" || a == "--prefs" || a == "--condition" ||
                              a == "--filter" || a == "--mode" || a == "--queries" || a == "--time-queries";
      return Usage(takesValue ? a + " needs a value" : "unknown option " + a);
    } else {
      rest.push_back(a);
    }
  }
  if (o.dbs.empty()) return Usage("--db names no box");
  if (o.session && !rest.empty()) return Usage("a query file and a query of the command line together");
  if (!o.session && rest.empty()) return Usage("no query");
  // Words given apart are one query, as a user types them.
  if (!o.session) {
    std::string query;
    for (const std::string& word : rest) query += (query.empty() ? "" : " ") + word;
    o.queries.push_back(ToSystem(query));
  }
  std::vector<std::string> linuxFolders;
  for (const std::string& folder : o.dbs) {
    auto linux = pel::win32::ToLinuxPath(folder);
    struct stat st {};
    if (!linux || stat(linux->c_str(), &st) != 0) {
      if (linux && errno != ENOENT && errno != ENOTDIR)
        std::fprintf(stderr, "vixquery: %s cannot be read: %s\n", ToTerminal(folder).c_str(), std::strerror(errno));
      else
        std::fprintf(stderr, "vixquery: %s does not exist\n", ToTerminal(folder).c_str());
      return 1;
    }
    if (S_ISDIR(st.st_mode) && access(linux->c_str(), R_OK | X_OK) != 0) {
      std::fprintf(stderr, "vixquery: %s cannot be read: %s\n", ToTerminal(folder).c_str(), std::strerror(errno));
      return 1;
    }
    linuxFolders.push_back(std::move(*linux));
  }
  // The boxes' language picks the server; boxes of both languages are searched apart.
  char language = 0;
  for (size_t i = 0; i < o.dbs.size(); ++i) {
    const char own = BoxLanguage(linuxFolders[i]);
    if (!own) continue;
    if (language && own != language) {
      std::fprintf(stderr, "vixquery: %s is %s and %s is not: search them one at a time\n", ToTerminal(o.dbs[i]).c_str(),
                   own == 'E' ? "an English box" : "a Japanese box", ToTerminal(o.dbs[0]).c_str());
      return 1;
    }
    language = own;
  }
  if (language == 'E' && !englishAsked) {
    o.english = true;
  } else if (language == 'J' && englishAsked) {
    std::fprintf(stderr, "vixquery: the box is Japanese (built by LWDBBLDJ): search it without --english\n");
    return 1;
  }
  if (!o.plainFolders) {
    for (size_t i = 0; i < o.dbs.size(); ++i) {
      const std::string& folder = o.dbs[i];
      if (!HoldsSearchDatabase(linuxFolders[i])) {
        std::fprintf(stderr,
                     "vixquery: %s holds no search database (build it with LWDBBLDJ, or give --plain-folder to "
                     "search its files as they are)\n",
                     ToTerminal(folder).c_str());
        return 1;
      }
    }
  }
  // The engine opens each of a box's files by the folder's path: given in full, no open has to
  // look up the current folder first (this program never changes it).
  for (std::string& folder : o.dbs)
    if (auto full = pel::win32::FullPathName(folder)) folder = std::move(*full);
  if (FAILED(CoInitialize(nullptr))) return 1;
  int code = Run(o);
  CoUninitialize();
  return code;
}
