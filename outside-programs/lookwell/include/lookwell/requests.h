// What the viewer reads from others: its command line, and the items of the requests that
// arrive over its channel (service "Lookwell"). Both come from other programs, so every text
// is bounded and a malformed one is refused as a whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lookwell {

// An address the viewer opens: a scheme of letters, digits, "+", "-" or "." followed by ":",
// nothing beginning with "-", no CR, LF, NUL or other control character, at most 4096 bytes.
bool IsOpenableUrl(std::string_view url);

struct CommandLine {
  bool scripted = false;    // "/plpl/..." was given
  std::string scriptInit;   // the text after "/plpl/", for the control's JavaScriptInit
  std::string url;          // empty: no page ("-n" or nothing)
  std::string target;       // "-t/name"
  int width = 0, height = 0;  // "-w/n", "-h/n"; 0 when not given
  std::vector<std::string> features;  // "-nf", "-nt", ... as given
};

// The file URL of a path: an absolute one as it is, a relative one below `folder` (a Linux
// path), a drive path ("C:\x.htm") in the system's form; "%", "#" and "?" escaped. Empty for a
// path with a control character.
std::string FileUrlOf(const std::string& path, const std::string& folder);

// The words after the program's name; a word that is neither an option nor a URL is a file's
// path below `folder`. False, with the reason, for an unknown option, a second address, a size
// that is not a number from 1 to 10000, or an address that cannot be opened.
bool ParseCommandLine(const std::vector<std::string>& words, CommandLine* out, std::string* error,
                      const std::string& folder = "/");

// WWW_OpenURL's item: the address in double quotes, then comma-separated fields of which the
// second after it is the window id ("\"http://a/\",,-1,0,,,,"). An absent id is -1.
struct OpenUrl {
  std::string url;
  int32_t windowId = -1;
};
bool ParseOpenUrl(std::string_view item, OpenUrl* out);

// The window id that begins an item ("-1,0", "17"): a decimal number in 32 bits.
bool ParseWindowId(std::string_view item, int32_t* id);

// Answers: a 32-bit id; a list of ids ended by 0; a window's address and title, each in
// double quotes (a quote inside is written \").
std::string IdAnswer(int32_t id);
std::string WindowListAnswer(const std::vector<int32_t>& ids);
std::string WindowInfoAnswer(const std::string& url, const std::string& title);

}  // namespace lookwell
