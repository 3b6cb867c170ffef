// A stand-in for the web collector until the real one exists: started as the scheduler starts
// it ("/AJAM/" and the job file's path in one word), it reads the job file as the collector
// does (keys only at line starts, upper-cased), fetches every http:// start URL over HTTP/1.0
// into the save folder (the page itself, named by the last part of its path), takes ftp:// and
// gopher:// entries without fetching them, and writes the log and "OK" into the flag file.
// With BOXCLOCK_FAKE_COLLECTOR_RECORD set it first writes its arguments, its working folder, the
// collector's UnderLink value and a copy of the job file there.
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "win32/path.h"
#include "win32/windows.h"

namespace {

std::string Linux(const std::string& path) {
  auto p = pel::win32::ToLinuxPath(path);
  return p ? *p : path;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(Linux(path), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The body of an http:// URL (HTTP/1.0, ten seconds at most); false when it cannot be had.
bool Fetch(const std::string& url, std::string* body) {
  std::string rest = url.substr(7);
  size_t slash = rest.find('/');
  std::string hostPort = rest.substr(0, slash), path = slash == std::string::npos ? "/" : rest.substr(slash);
  size_t colon = hostPort.find(':');
  std::string host = hostPort.substr(0, colon), port = colon == std::string::npos ? "80" : hostPort.substr(colon + 1);
  addrinfo hints = {}, *found = nullptr;
  hints.ai_socktype = SOCK_STREAM;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return false;
  int s = socket(found->ai_family, SOCK_STREAM, 0);
  timeval limit = {10, 0};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  bool ok = s >= 0 && connect(s, found->ai_addr, found->ai_addrlen) == 0;
  freeaddrinfo(found);
  std::string response;
  if (ok) {
    std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + hostPort + "\r\n\r\n";
    ok = send(s, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    char buf[8192];
    for (ssize_t n; ok && (n = recv(s, buf, sizeof buf, 0)) > 0;) response.append(buf, static_cast<size_t>(n));
  }
  if (s >= 0) close(s);
  size_t end = response.find("\r\n\r\n");
  if (!ok || end == std::string::npos || response.compare(0, 12, "HTTP/1.0 200") != 0) return false;
  *body = response.substr(end + 4);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string job;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word.find("AJAM") == std::string::npos && word.find("ajam") == std::string::npos) continue;
    if (!word.empty() && word[0] == '/') word.erase(0, 1);
    size_t slash = word.find('/');
    job = slash == std::string::npos ? "" : word.substr(slash + 1);
    if (job.size() >= 2 && job.front() == '"' && job.back() == '"') job = job.substr(1, job.size() - 2);
    break;
  }
  if (const char* record = std::getenv("BOXCLOCK_FAKE_COLLECTOR_RECORD")) {
    std::ofstream out(std::string(record) + ".part", std::ios::binary);
    for (int i = 1; i < argc; ++i) out << "arg " << argv[i] << "\n";
    char cwd[4096] = {};
    out << "cwd " << (getcwd(cwd, sizeof cwd) ? cwd : "") << "\n";
    HKEY key = nullptr;
    DWORD value = 99, size = 4, type = 0;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Pellucrane\\Deepskiff", 0, KEY_READ, &key) == ERROR_SUCCESS) {
      RegQueryValueExA(key, "UnderLink", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
      RegCloseKey(key);
    }
    out << "underlink " << value << "\n";
    out << "job\n" << ReadAll(job);
    out.close();
    std::rename((std::string(record) + ".part").c_str(), record);
  }
  if (job.empty()) return 1;
  std::string flag, log, save;
  std::vector<std::string> urls;
  std::istringstream lines(ReadAll(job));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string upper = line;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto value = [&](const char* key) {
      size_t n = std::strlen(key);
      if (upper.compare(0, n, key) != 0) return false;
      std::string v = line.substr(n);
      v.erase(0, v.find_first_not_of(' '));
      if (std::string(key) == "URL:") urls.push_back(v);
      else if (std::string(key) == "FLAGFILE:") flag = v;
      else if (std::string(key) == "LOGFILE:") log = v;
      else save = v;
      return true;
    };
    value("FLAGFILE:") || value("LOGFILE:") || value("SAVEDIR:") || value("URL:");
  }
  std::string fetched;
  for (const auto& url : urls) {
    if (url.rfind("ftp://", 0) == 0 || url.rfind("gopher://", 0) == 0) {
      fetched += "taken " + url + "\n";
      continue;
    }
    std::string body;
    if (url.rfind("http://", 0) != 0 || save.empty() || !Fetch(url, &body)) {
      fetched += "failed " + url + "\n";
      continue;
    }
    std::string name = url.substr(url.find_last_of('/') + 1);
    if (name.empty() || name.find_first_of("\\:") != std::string::npos) name = "index.html";
    std::ofstream(Linux(save) + "/" + name, std::ios::binary) << body;
    fetched += "saved " + url + "\n";
  }
  if (!log.empty()) std::ofstream(Linux(log), std::ios::binary) << fetched;
  if (!flag.empty()) std::ofstream(Linux(flag), std::ios::binary) << "OK\n";
  return 0;
}
