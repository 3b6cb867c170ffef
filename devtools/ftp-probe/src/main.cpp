// ftp-probe --host HOST[:PORT] --user USER [--pass PASSWORD] (--list PATH | --get NAME)
//           [--mode T|P] [--type A|I] [--out FILE] [--log FILE] [--timeout MS] [--buffer BYTES]
//           [--progress]
// Logs in with FtpLogin, then lists with FtpFList or fetches with FtpGet in active (T) or
// passive (P) mode into FILE (standard output without --out). The password may come from
// FTP_PROBE_PASS instead of the command line. --log writes the whole transcript (passwords
// masked); --progress counts the size and progress messages a window receives and prints them
// to standard error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ftpline/ftpline.h"
#include "user/user.h"
#include "win32/file.h"
#include "win32/handles.h"
#include "win32/owned.h"

namespace {

// Global because the window procedure has no other way to hand its counts to main. A size of -1
// means that no size message came.
struct Counts {
  long long size = -1, last = 0, messages = 0;
} g_counts;

LRESULT CALLBACK Progress(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == FTPLINE_MSG_SIZE) g_counts.size = static_cast<long long>(l);
  if (m == FTPLINE_MSG_PROGRESS) {
    g_counts.last = static_cast<long long>(l);
    ++g_counts.messages;
  }
  // Every message goes on to the default procedure, the counted ones too; window creation depends
  // on its answers.
  return DefWindowProcA(h, m, w, l);
}

// Returns the exit code, so that main can end with it directly.
int Usage() {
  std::fprintf(stderr,
               "usage: ftp-probe --host HOST[:PORT] --user USER [--pass PASSWORD] (--list PATH | --get NAME)\n"
               "                 [--mode T|P] [--type A|I] [--out FILE] [--log FILE] [--timeout MS]\n"
               "                 [--buffer BYTES] [--progress]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string host, user, list, get, out, logFile, mode = "P", type = "A";
  const char* pass = std::getenv("FTP_PROBE_PASS");
  std::string passArg;
  bool listing = false, getting = false, progress = false;
  int timeout = 60000, bufferSize = 8192;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the option's value and steps over it. With none left it returns
    // false, and the option falls through to the error at the end of the loop.
    auto value = [&](std::string* to) {
      if (i + 1 >= argc) return false;
      *to = argv[++i];
      return true;
    };
    std::string number;
    if (a == "--host" && value(&host)) continue;
    if (a == "--user" && value(&user)) continue;
    if (a == "--pass" && value(&passArg)) {
      // Replaces the password from the environment. The pointer stays good because passArg lives
      // as long as main.
      pass = passArg.c_str();
      continue;
    }
    if (a == "--list" && value(&list)) {
      listing = true;
      continue;
    }
    if (a == "--get" && value(&get)) {
      getting = true;
      continue;
    }
    // A refused value falls through as well: "--mode X" matches nothing further down and is
    // reported as a bad argument --mode.
    if (a == "--mode" && value(&mode) && (mode == "T" || mode == "P")) continue;
    if (a == "--type" && value(&type) && !type.empty()) continue;
    if (a == "--out" && value(&out)) continue;
    if (a == "--log" && value(&logFile)) continue;
    // atoi gives 0 for text that is no number, so the range test refuses "abc" along with zero and
    // negative values.
    if (a == "--timeout" && value(&number) && (timeout = std::atoi(number.c_str())) > 0) continue;
    if (a == "--buffer" && value(&number) && (bufferSize = std::atoi(number.c_str())) >= 2) continue;
    if (a == "--progress") {
      progress = true;
      continue;
    }
    std::fprintf(stderr, "ftp-probe: bad argument %s\n", a.c_str());
    return Usage();
  }
  // Equal flags mean neither or both of --list and --get, and exactly one is needed. Flags are
  // compared and not the strings, so an empty PATH still counts as a listing.
  if (host.empty() || user.empty() || listing == getting) return Usage();
  if (!pass) pass = "";

  if (FtpStart(11, nullptr) != 0) {
    std::fprintf(stderr, "ftp-probe: the socket layer did not start\n");
    return 1;
  }
  // The output file is made before the login, so a path that cannot be written ends the run before
  // any connection.
  pel::win32::UniqueHandle made(
      out.empty() ? nullptr : CreateFileA(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  HANDLE file = out.empty() ? GetStdHandle(STD_OUTPUT_HANDLE) : made.get();  // standard output is not ours
  // Both values are failures: CreateFileA reports INVALID_HANDLE_VALUE, while GetStdHandle can
  // also give null when there is no standard output.
  if (file == INVALID_HANDLE_VALUE || !file) {
    std::fprintf(stderr, "ftp-probe: cannot write %s\n", out.c_str());
    return 1;
  }
  // Stays null without --progress, and the fetch request then carries no window.
  HWND window = nullptr;
  if (progress) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Progress;
    wc.lpszClassName = "FtpProbeProgress";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "FtpProbeProgress", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  }
  std::string transcript;
  // One buffer serves every call in turn, so its text must be added to the transcript before the
  // next call gets the buffer.
  std::string log(65536, '\0');
  int control = FtpLogin(host.c_str(), user.c_str(), pass, timeout, log.data(), static_cast<int>(log.size()));
  transcript += log.c_str();
  int result;
  std::string buffer(static_cast<size_t>(bufferSize), '\0');
  if (control < 0) {
    // The transcript tells the two failures apart: some text means the server answered and
    // refused, none means there was no conversation at all.
    if (!transcript.empty())
      std::fprintf(stderr, "ftp-probe: %s refused the login:\n%s", host.c_str(), transcript.c_str());
    else
      std::fprintf(stderr, "ftp-probe: no connection to %s (socket error %d)\n", host.c_str(), FtpGetSockError());
    result = -1;
  } else {
    if (listing) {
      result = FtpFList(control, list.c_str(), file, timeout, timeout, log.data(), static_cast<int>(log.size()),
                        buffer.data(), bufferSize, mode[0]);
      transcript += log.c_str();
    } else {
      FtpGetRequest q{};
      q.controlSocket = control;
      q.type = type.c_str();
      q.path = get.c_str();
      q.file = file;
      q.mode = mode[0];
      q.controlTimeout = q.dataTimeout = timeout;
      q.log = log.data();
      q.logSize = static_cast<int>(log.size());
      q.dataBuffer = buffer.data();
      q.dataBufferSize = bufferSize;
      q.window = window;
      result = FtpGet(&q);
      transcript += log.c_str();
      FtpSleep(0);  // the last progress messages
    }
    // Done after a failed transfer too, since the login succeeded and the control connection is
    // still ours to close.
    FtpClose(control, timeout, log.data(), static_cast<int>(log.size()));
    transcript += log.c_str();
  }
  if (!out.empty()) {
    // The handle was opened without sharing, so it must be closed before DeleteFileA can remove
    // the file.
    made.reset();
    // A fetch that failed leaves no file behind: an empty one would pass for the server's.
    if (result != 0) DeleteFileA(out.c_str());
  }
  if (!logFile.empty()) {
    const pel::win32::UniqueHandle l(
        CreateFileA(logFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    if (!l || !WriteFile(l.get(), transcript.data(), static_cast<DWORD>(transcript.size()), &written, nullptr)) {
      std::fprintf(stderr, "ftp-probe: cannot write %s\n", logFile.c_str());
      // A log that cannot be written turns a success into a failure, but an earlier error code is
      // kept.
      result = result == 0 ? -1 : result;
    }
  }
  // The listing call is given no window, so with --list this prints size -1 and zero messages.
  if (progress)
    std::fprintf(stderr, "size %lld, progress messages %lld, last %lld\n", g_counts.size, g_counts.messages,
                 g_counts.last);
  if (window) DestroyWindow(window);
  FtpEnd();
  // Any nonzero result, whether from the login, the transfer or the log, becomes exit code 1; code
  // 2 is kept for wrong usage.
  if (result != 0) {
    std::fprintf(stderr, "ftp-probe: failed with %d (socket error %d)\n", result, FtpGetSockError());
    return 1;
  }
  return 0;
}
