// regtool: the registry from the command line. Arguments and output are UTF-8; the registry
// holds CP932, converted at this boundary.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "regtool/regtext.h"
#include "win32/codepage.h"
#include "win32/windows.h"
#include "win32/stateroot.h"

namespace {

using pel::registry::Key;
using pel::registry::Value;

constexpr const char* kUsage =
    "usage: regtool list KEY\n"
    "       regtool get KEY [NAME]\n"
    "       regtool set KEY NAME TYPE [DATA...]\n"
    "       regtool delete KEY NAME\n"
    "       regtool deltree KEY\n"
    "       regtool export KEY [FILE]\n"
    "       regtool import [FILE]\n"
    "KEY is a full key name such as HKEY_CURRENT_USER\\Software\\Pellucrane (HKCU, HKLM, HKCR\n"
    "and HKU stand for the roots). An empty NAME is the key's default value.\n"
    "TYPE is sz, expand, multi (any number of DATA), dword (a number), binary, none or hex(N)\n"
    "(DATA in hex: 01,02,ff). FILE - or none: standard input or output.\n";

struct Failure {
  std::string message;
  int code;
};

[[noreturn]] void Fail(const std::string& message, int code = 1) { throw Failure{message, code}; }

std::string ErrorText(LONG rc) {
  const char* what = nullptr;
  switch (rc) {
    case ERROR_FILE_NOT_FOUND: what = "not found"; break;
    case ERROR_ACCESS_DENIED: what = "access denied"; break;
    case ERROR_INVALID_HANDLE: what = "invalid handle"; break;
    case ERROR_INVALID_PARAMETER: what = "invalid name or argument"; break;
    case ERROR_BAD_PATHNAME: what = "bad key path"; break;
    case ERROR_KEY_DELETED: what = "key was deleted"; break;
    case ERROR_BUSY: what = "registry busy"; break;
    case ERROR_REGISTRY_CORRUPT: what = "registry database damaged"; break;
    default: break;
  }
  std::string text = "error " + std::to_string(rc);
  return what ? text + " (" + what + ")" : text;
}

void Check(LONG rc, const std::string& what) {
  if (rc != ERROR_SUCCESS) Fail(what + ": " + ErrorText(rc));
}

// A command-line argument in the registry's code page.
std::string FromTerminal(const char* arg) {
  auto cp = pel::cp932::FromUtf8(arg);
  if (!cp) Fail(std::string("argument cannot be held in CP932: ") + arg, 2);
  return *cp;
}

std::string ToTerminal(std::string_view cp932) { return pel::cp932::ToUtf8Lossy(cp932); }

struct KeyName {
  HKEY root;
  std::string sub;
};

KeyName ParseKey(const char* arg) {
  KeyName k;
  k.root = pel::regtool::SplitKeyName(FromTerminal(arg), &k.sub);
  if (!k.root) Fail(std::string("unknown root key in ") + arg, 2);
  return k;
}

std::string HexArgs(const std::vector<std::string>& args) {
  std::string bytes;
  std::string digits;
  for (const std::string& a : args)
    for (char c : a) {
      if (c == ',' || c == ' ' || c == ':') continue;
      if (!isxdigit(static_cast<unsigned char>(c))) Fail("not a hex byte list: " + a, 2);
      digits += c;
    }
  if (digits.size() % 2) Fail("odd number of hex digits", 2);
  for (size_t i = 0; i < digits.size(); i += 2) bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  return bytes;
}

Value BuildValue(const std::string& name, const std::string& type, const std::vector<std::string>& data) {
  Value v{name, REG_NONE, {}};
  auto one = [&]() -> const std::string& {
    if (data.size() != 1) Fail("type " + type + " takes exactly one DATA", 2);
    return data[0];
  };
  if (type == "sz" || type == "expand") {
    v.type = type == "sz" ? REG_SZ : REG_EXPAND_SZ;
    v.data = FromTerminal(one().c_str()) + '\0';
  } else if (type == "multi") {
    v.type = REG_MULTI_SZ;
    for (const std::string& d : data) v.data += FromTerminal(d.c_str()) + '\0';
    v.data += '\0';
  } else if (type == "dword") {
    v.type = REG_DWORD;
    const std::string& text = one();
    char* end = nullptr;
    errno = 0;
    unsigned long long n = strtoull(text.c_str(), &end, 0);
    if (text.empty() || *end || errno || n > 0xFFFFFFFFull || text[0] == '-') Fail("not a 32-bit number: " + text, 2);
    for (int i = 0; i < 4; ++i) v.data += static_cast<char>((n >> (8 * i)) & 0xFF);
  } else if (type == "binary" || type == "none") {
    v.type = type == "binary" ? REG_BINARY : REG_NONE;
    v.data = HexArgs(data);
  } else if (type.rfind("hex(", 0) == 0 && type.size() > 5 && type.back() == ')') {
    char* end = nullptr;
    unsigned long long t = strtoull(type.c_str() + 4, &end, 16);
    if (*end != ')' || t > 0xFFFFFFFFull) Fail("bad type " + type, 2);
    v.type = static_cast<DWORD>(t);
    v.data = HexArgs(data);
  } else {
    Fail("unknown type " + type, 2);
  }
  return v;
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(std::string("cannot write: ") + strerror(errno));
    done += static_cast<size_t>(n);
  }
}

std::string ReadAll(int fd) {
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(std::string("cannot read: ") + strerror(errno));
    if (n == 0) return text;
    text.append(buf, static_cast<size_t>(n));
  }
}

int List(const KeyName& k) {
  Key key;
  std::vector<std::string> path;
  Check(pel::registry::ReadTree(k.root, k.sub.c_str(), &key, 1, &path), "list");
  std::string out = pel::regtool::KeyLine(path, key.className) + "\n";
  for (const Value& v : key.values) out += pel::regtool::ValueLine(v) + "\n";
  for (const Key& sub : key.subkeys) {
    path.push_back(sub.name);
    out += pel::regtool::KeyLine(path, sub.className) + "\n";
    path.pop_back();
  }
  WriteAll(1, out);
  return 0;
}

int Get(const KeyName& k, const std::string& name) {
  HKEY key;
  Check(RegOpenKeyExA(k.root, k.sub.c_str(), 0, KEY_QUERY_VALUE, &key), "open");
  DWORD type = 0, size = 0;
  LONG rc = RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
  std::string data;
  while (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
    data.resize(size);
    rc = RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    if (rc == ERROR_SUCCESS) {
      data.resize(size);
      break;
    }
  }
  RegCloseKey(key);
  Check(rc, "get");
  std::string out;
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    out = ToTerminal(data.substr(0, data.find('\0'))) + "\n";
  } else if (type == REG_MULTI_SZ) {
    for (size_t start = 0; start < data.size();) {
      size_t end = data.find('\0', start);
      if (end == start) break;
      out += ToTerminal(data.substr(start, end - start)) + "\n";
      start = end + 1;
    }
  } else if (type == REG_DWORD && data.size() == 4) {
    uint32_t n = 0;
    for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(data[i]);
    out = std::to_string(n) + "\n";
  } else {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < data.size(); ++i) {
      if (i) out += ' ';
      out += digits[static_cast<unsigned char>(data[i]) >> 4];
      out += digits[static_cast<unsigned char>(data[i]) & 15];
    }
    out += "\n";
  }
  WriteAll(1, out);
  return 0;
}

int Set(const KeyName& k, const Value& v) {
  HKEY key;
  Check(RegCreateKeyExA(k.root, k.sub.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr), "create");
  LONG rc = RegSetValueExA(key, v.name.c_str(), 0, v.type, reinterpret_cast<const BYTE*>(v.data.data()),
                           static_cast<DWORD>(v.data.size()));
  RegCloseKey(key);
  Check(rc, "set");
  return 0;
}

int Delete(const KeyName& k, const std::string& name) {
  HKEY key;
  Check(RegOpenKeyExA(k.root, k.sub.c_str(), 0, KEY_SET_VALUE, &key), "open");
  LONG rc = RegDeleteValueA(key, name.c_str());
  RegCloseKey(key);
  Check(rc, "delete");
  return 0;
}

int Export(const KeyName& k, const char* file) {
  Key key;
  std::vector<std::string> path;
  Check(pel::registry::ReadTree(k.root, k.sub.c_str(), &key, pel::registry::kAllLevels, &path), "export");
  std::string text = pel::regtool::ExportText(path, key);
  if (!file || !strcmp(file, "-")) {
    WriteAll(1, text);
    return 0;
  }
  // The registry holds sealed credentials: the export is for its owner only.
  int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) Fail(std::string("cannot create ") + file + ": " + strerror(errno));
  WriteAll(fd, text);
  if (close(fd) != 0) Fail(std::string("cannot write ") + file + ": " + strerror(errno));
  return 0;
}

int Import(const char* file) {
  int fd = 0;
  if (file && strcmp(file, "-")) {
    fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail(std::string("cannot open ") + file + ": " + strerror(errno));
  }
  std::string text = ReadAll(fd);
  if (fd) close(fd);
  std::vector<pel::regtool::RootTree> roots;
  std::string error;
  if (!pel::regtool::ParseText(text, &roots, &error)) Fail("import: " + error);
  for (const auto& r : roots) Check(pel::registry::WriteTree(r.root, nullptr, r.tree), "import");
  return 0;
}

int Run(const std::vector<std::string>& args) {
  auto need = [&](size_t min, size_t max) {
    if (args.size() < min || args.size() > max) Fail(kUsage, 2);
  };
  if (args.empty()) Fail(kUsage, 2);
  const std::string& command = args[0];
  if (command == "list") {
    need(2, 2);
    return List(ParseKey(args[1].c_str()));
  }
  if (command == "get") {
    need(2, 3);
    return Get(ParseKey(args[1].c_str()), args.size() == 3 ? FromTerminal(args[2].c_str()) : "");
  }
  if (command == "set") {
    need(4, SIZE_MAX);
    return Set(ParseKey(args[1].c_str()),
               BuildValue(FromTerminal(args[2].c_str()), args[3], {args.begin() + 4, args.end()}));
  }
  if (command == "delete") {
    need(3, 3);
    return Delete(ParseKey(args[1].c_str()), FromTerminal(args[2].c_str()));
  }
  if (command == "deltree") {
    need(2, 2);
    KeyName k = ParseKey(args[1].c_str());
    Check(RegDeleteTreeA(k.root, k.sub.c_str()), "deltree");
    return 0;
  }
  if (command == "export") {
    need(2, 3);
    return Export(ParseKey(args[1].c_str()), args.size() == 3 ? args[2].c_str() : nullptr);
  }
  if (command == "import") {
    need(1, 2);
    return Import(args.size() == 2 ? args[1].c_str() : nullptr);
  }
  if (command == "help" || command == "--help" || command == "-h") {
    WriteAll(1, kUsage);
    return 0;
  }
  Fail(kUsage, 2);
}

}  // namespace

int main(int argc, char** argv) {
  // The use is told without a state root.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    WriteAll(1, kUsage);
    return 0;
  }
  pel::RequireStateRoot("regtool");
  try {
    return Run({argv + 1, argv + argc});
  } catch (const Failure& f) {
    std::string text = f.message;
    if (text.empty() || text.back() != '\n') text += '\n';
    if (f.code != 2 || text != kUsage) text = "regtool: " + text;
    fputs(text.c_str(), stderr);
    return f.code;
  } catch (const std::exception& e) {
    fprintf(stderr, "regtool: %s\n", e.what());
    return 1;
  }
}
