// The program: options and option files, the definition file, the runs and the output.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "metaseek.h"
#include "win32/filesystem.h"
#include "win32/handles.h"
#include "win32/sync.h"
#include "win32/system.h"

namespace metaseek {

// A manual-reset event that starts out set; RunEngineSet resets it only when engines run on
// threads, so without threads a wait on it returns at once.
CEngineSet::CEngineSet() { completion.reset(CreateEventA(nullptr, TRUE, TRUE, nullptr)); }
CEngineSet::~CEngineSet() = default;

// Returns the next option letter, '?' for an error, or -1 at the end of the options, keeping its
// place in s between calls. With "-Xn 5" the first call returns X and moves on within the word;
// the second returns n with the value "5". A letter that takes a value ends its word, and the
// value is the whole next argument.
int GetOption(OptionState& s, int argc, char* const* argv, const char* options) {
  s.value = nullptr;
  if (s.index >= argc) return -1;
  if (!s.inCluster) {
    const char* arg = argv[s.index];
    // A lone "-" or a plain word ends the options and is not consumed, while "--" is stepped over.
    if (arg[0] != '-' || arg[1] == 0) return -1;
    if (arg[1] == '-') {
      ++s.index;
      return -1;
    }
    s.inCluster = true;
    s.position = 1;
  }
  const char* arg = argv[s.index];
  const int argIndex = s.index, position = s.position;
  const char letter = arg[s.position];
  int kind = 0;
  // A colon only marks letters that take a value, and strchr would find the string's end for a
  // zero letter, so neither is looked up.
  const char* optionAt = letter && letter != ':' ? std::strchr(options, letter) : nullptr;
  auto advance = [&] {
    if (arg[s.position + 1]) {
      ++s.position;
    } else {
      ++s.index;
      s.inCluster = false;
    }
  };
  if (letter == ':') {
    kind = 1;
    ++s.index;
    s.inCluster = false;
  } else if (optionAt && optionAt[1] == ':') {
    // The index moves on even when the value is missing, so the next call returns -1 instead of
    // meeting the same letter again.
    s.inCluster = false;
    ++s.index;
    if (s.index >= argc) {
      kind = 3;
    } else {
      s.value = argv[s.index++];
      return letter;
    }
  } else if (optionAt) {
    advance();
    return letter;
  } else {
    advance();
    kind = 2;
  }
  // The place was copied before the index moved, so the message names the faulty argument.
  // Characters are counted from 1: the letter right after the dash is char 2.
  if (s.printErrors) {
    std::fprintf(stderr, "Error in argument %d, char %d: ", argIndex, position + 1);
    switch (kind) {
      case 1: std::fputs(": in flags\n", stderr); break;
      case 2: std::fprintf(stderr, "option not found %c\n", letter); break;
      case 3: std::fprintf(stderr, "no argument for option %c\n", letter); break;
      default: std::fputs("unknown\n", stderr); break;
    }
  }
  s.failed = letter;
  return '?';
}

// "-n 20" gives the letter n and the value "20". The blank is required even for an empty value:
// "-X " is taken, "-X" is not.
bool SplitOptionLine(const std::string& line, char& letter, std::string& value) {
  if (line.size() < 3 || line[0] != '-' || line[2] != ' ') return false;
  letter = line[1];
  value = line.substr(3);
  return true;
}

// "metaseek.exe" with ".ini" gives "metaseek.ini"; the dollar sign keeps an ".exe" in a folder's
// name from being cut.
std::string SiblingPath(const std::string& program, const char* extension) {
  CByteRegExp re;
  re.Compile("\\.exe$");
  re.SetString(program.data(), int(program.size()));
  std::string out;
  if (re.SearchFirst() == REGEXP_FOUND) {
    out.assign(program, 0, size_t(re.GetFoundPos()));
  } else {
    // Without ".exe" the path would be the program itself, which -u would overwrite.
    out = program;
  }
  out += extension;
  return out;
}

namespace {

// A colon after a letter means that GetOption takes the next argument as its value; X is the one
// letter without.
constexpr const char* kOptions = "r:f:i:h:o:l:t:s:c:e:u:n:v:m:w:p:X";

struct App {
  Text keyword;
  std::string definitions;
  Text updateUrl;
  std::FILE* out = stdout;
  std::FILE* report = stderr;
  std::vector<std::string> names;  // newest first
  int verbosity = 0;
  Text bannerFolder;
  CEngineSet set;

  // The standard streams are not the program's to close, and a stream that failed to open is null,
  // so both are passed over.
  ~App() {
    if (out && out != stdout && out != stderr) pel::win32::fs::CloseStream(out);
    if (report && report != stdout && report != stderr) pel::win32::fs::CloseStream(report);
  }

  void Reopen(std::FILE*& stream, const char* path) {
    if (stream && stream != stdout && stream != stderr) pel::win32::fs::CloseStream(stream);
    stream = pel::win32::fs::OpenStream(path, "w");
  }

  // The plain words go to the output and the encoded ones into the query URLs, so both must change
  // together.
  void SetKeyword(const std::string& k) {
    keyword = k;
    set.encodedKeyword = UrlEncode(k);
  }

  // Applies one option from the command line or an option file; for single settings a later one
  // replaces the earlier. level is 0 for the command line and the ".cfg" file and 1 within a file
  // named by -h, where a further -h is ignored, so option files cannot read each other without
  // end.
  void Handle(int letter, const char* value, int level) {
    const std::string v = value ? value : "";
    switch (letter) {
      case 'r': definitions = v; break;
      case 'f': {
        std::vector<std::string> lines;
        if (!ReadLines(v, lines)) break;
        std::string k = keyword.value_or("");
        for (size_t i = 0; i < lines.size(); ++i) {
          // Lines are joined with a blank: "cat" and "dog" become "cat dog".
          if (i) k += " ";
          k += lines[i];
        }
        SetKeyword(k);
        break;
      }
      case 'i': SetKeyword(v); break;
      case 'h':
        if (level == 0) ReadOptionFile(v, 1);
        break;
      case 'o': Reopen(out, v.c_str()); break;
      case 'l': Reopen(report, v.c_str()); break;
      case 't': set.outputForm = v == "csv" ? 1 : v == "html" ? 2 : 0; break;
      case 's': set.sortKey = v == "url" ? 1 : v == "score" ? 2 : 0; break;
      case 'c': set.op = v == "or" ? 1 : 0; break;
      case 'e': names.insert(names.begin(), v); break;
      case 'u': updateUrl = v; break;
      case 'n': set.resultCount = std::atoi(v.c_str()); break;
      case 'v': verbosity = std::atoi(v.c_str()); break;
      case 'm': set.threadCount = std::atoi(v.c_str()); break;
      case 'w': set.waitMinutes = std::atoi(v.c_str()); break;
      case 'p': break;
      case 'X': set.noNetwork = true; break;
      case 'b': bannerFolder = v; break;
      // GetOption's '?' arrives here as 0, so a bad command line ends the run with kErrOption.
      default: throw Error{kErrOption};
    }
  }

  void ReadOptionFile(const std::string& path, int level) {
    std::vector<std::string> lines;
    if (!ReadLines(path, lines)) return;
    for (const std::string& line : lines) {
      char letter;
      std::string value;
      // Any letter of the option string, or -b; a letter that takes a value gets the rest.
      if (SplitOptionLine(line, letter, value)) Handle(letter, value.c_str(), level);
    }
  }

  // Downloaded definitions replace the file only when something arrived, under a temporary
  // name, with the previous file kept as ".bak".
  void Update() {
    CDataBuffer received;
    FetchUrl(set, received, *updateUrl);
    const std::string bytes = received.Whole();
    // FetchUrl reports no failure; an empty buffer is the only sign that the network was off, the
    // address was refused or nothing came.
    if (bytes.empty()) return;
    // The old file is copied before the new bytes overwrite it; with no readable old file there is
    // no ".bak".
    if (auto old = pel::win32::fs::ReadWholeFile(definitions)) {
      std::string bak = definitions;
      bak += ".bak";
      pel::win32::fs::WriteWholeFile(bak, *old);
    }
    pel::win32::fs::WriteWholeFile(definitions, bytes);
  }

  // The order decides which setting wins: the default definition path, then the ".cfg" file, then
  // the command line. The update comes before the definitions are loaded, so this run already uses
  // the new ones.
  int Run(int argc, char** argv) {
    char self[1024] = {};
    // One byte less than the zeroed buffer is offered, so even a cut path ends in a zero.
    GetModuleFileNameA(nullptr, self, sizeof self - 1);
    definitions = SiblingPath(self, ".ini");
    ReadOptionFile(SiblingPath(self, ".cfg"), 0);
    OptionState state;
    for (int c; (c = GetOption(state, argc, argv, kOptions)) != -1;) Handle(c == '?' ? 0 : c, state.value, 0);
    if (updateUrl) Update();
    if (!LoadEngineDefinitions(set, definitions)) throw Error{kErrDefinitions};
    // Only engines named with -e are switched on here; a name that no engine has is passed over
    // without an error.
    for (const auto& e : set.engines)
      for (const std::string& n : names)
        if (e->name == n) e->enabled = 1;
    if (!keyword) throw Error{kErrKeyword};
    RunEngineSet(set);
    // After a timeout an engine thread can still set finished while the output is being written,
    // so its state is copied once beforehand.
    for (const auto& e : set.engines) e->settled = e->finished ? 1 : 0;
    // Engines past the set's wait may still be fetching: the access manager is released once
    // they have ended (at the end of the run), and the output goes on without them.
    if (!set.timedOut) ReleaseAccessManager();
    for (const auto& e : set.engines) e->verbosity = verbosity;
    WriteOutput(out, *keyword, set, names);
    if (bannerFolder) WriteBannerFiles(*bannerFolder, set);
    WriteReport(report, set);
    return 0;
  }
};

}  // namespace

// The "--" words are checked before App exists, so --help or an unknown word ends the program
// before any option file is read or output opened. An Error thrown in Run becomes both the ERR
// line and the exit code.
int RunMetaSeek(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(
          "usage: metaseek [-i WORDS | -f FILE] [-e ENGINE]... [-o OUT] [-l REPORT] [-t csv|html] [-s url|score]\n"
          "                [-c and|or] [-n COUNT] [-m THREADS] [-w MINUTES] [-r DEFINITIONS] [-h OPTIONS] [-u URL]\n"
          "                [-b FOLDER] [-v LEVEL] [-X]\n"
          "Sends the words to the web search services of the definition file and merges their results.\n"
          "  -i WORDS    the query; -f FILE: the query's lines\n"
          "  -e ENGINE   a service of the definition file to ask (again for more)\n"
          "  -o OUT, -l REPORT  the merged results, the services' report (standard output by default)\n"
          "  -t, -s, -c  the output form, its order, and whether every word or any must be found\n"
          "  -n, -m, -w  results a service, services asked at once, minutes to wait for them\n"
          "  -r DEFINITIONS  the services' definition file (metaseek.ini beside the program)\n"
          "  -h OPTIONS  a file of further options, one \"-x value\" a line; -u URL: new definitions\n"
          "  -b FOLDER   the services' banners; -v LEVEL: the output's detail; -X: no network\n"
          "A failure ends with ERR=<code> on standard error.\n",
          stdout);
      return 0;
    }
    // Words after "--" are no options: a "--word" before them is one it does not know.
    if (std::strcmp(argv[i], "--") == 0) break;
    if (std::strncmp(argv[i], "--", 2) == 0) {
      std::fprintf(stderr, "metaseek: unknown option %s (metaseek --help lists them)\nERR=%d\n", argv[i], kErrOption);
      return kErrOption;
    }
  }
  // The inner block sets the order of the shutdown: the engine threads are joined, then App frees
  // the engines they used, and only then is the access manager released. The catch lies inside it,
  // so a failed run joins its threads too.
  int code;
  {
    App app;
    try {
      code = app.Run(argc, argv);
    } catch (const Error& e) {
      std::fprintf(stderr, "ERR=%d\n", e.code);
      code = e.code;
    }
    // Threads that outlived the set's wait still use their engines.
    JoinEngineThreads();
  }
  // Does nothing if Run has already released the access manager.
  ReleaseAccessManager();
  return code;
}

}  // namespace metaseek
