// Proxy auto-configuration scripts from any server through the script engine with its time and
// memory limits: the script runs once, then FindProxyForURL is asked about the addresses after
// it. Input: the script, a zero byte, then lines of "url host", each asked with an answer room
// of its own size. Every answer must be a text that fits its room.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scriptkit/scriptkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  const size_t end = in.find('\0');
  const std::string script = in.substr(0, end);
  intptr_t context = AutoProxyInit();
  if (!context) std::abort();
  if (AutoProxyEntry(context, script.c_str())) {
    std::string questions = end == std::string::npos ? "http://www.example.com/ www.example.com" : in.substr(end + 1);
    size_t at = 0;
    for (int asked = 0; asked < 4 && at <= questions.size(); ++asked) {
      size_t line = questions.find('\n', at);
      if (line == std::string::npos) line = questions.size();
      const std::string q = questions.substr(at, line - at);
      at = line + 1;
      const size_t space = q.find(' ');
      const std::string url = q.substr(0, space), host = space == std::string::npos ? "" : q.substr(space + 1);
      const int room = 1 + static_cast<int>(q.size() % 300);
      char answer[301];
      std::memset(answer, 0x7F, sizeof answer);
      if (AutoProxyQuery(context, url.c_str(), host.c_str(), answer, room) &&
          std::memchr(answer, 0, static_cast<size_t>(room)) == nullptr)
        std::abort();
      if (answer[room] != 0x7F) std::abort();  // nothing written past the room
    }
  }
  AutoProxyTerm(context);
  return 0;
}
