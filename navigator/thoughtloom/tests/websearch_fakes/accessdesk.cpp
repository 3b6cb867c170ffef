// Test stand-in for the access manager's three dial-up entries, with what they were called with
// for the tests (WsFakeCalls) and the answers to give (WsFakeSet). Lives outside bin/.
#include <cstring>
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int g_connected = 0;
int g_loginResult = 0;
std::string g_calls;
}  // namespace

EXPORT void WsFakeSet(int connected, int loginResult) {
  g_connected = connected;
  g_loginResult = loginResult;
  g_calls.clear();
}
EXPORT const char* WsFakeCalls() { return g_calls.c_str(); }

EXPORT int IsDialupConnecting() {
  g_calls += "IsDialupConnecting;";
  return g_connected;
}
EXPORT int Login(char* user, char* password, char* entry, int mode) {
  if (!user || !password || !entry) return -1;
  g_calls += "Login(" + std::to_string(mode) + "," + user + "," + password + "," + entry + ");";
  if (g_loginResult == 0) g_connected = 1;
  return g_loginResult;
}
EXPORT int DialupDisConnect() {
  g_calls += "DialupDisConnect;";
  g_connected = 0;
  return 0;
}
