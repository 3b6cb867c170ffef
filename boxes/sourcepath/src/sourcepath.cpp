/*
 * Turns a box's sources into one byte string and back, and keeps it enciphered in the registry.
 * Store composes the records, pads and enciphers them, then writes the pad count and the value;
 * Load reads both, deciphers, splits the bytes into raw entries and describes each one. Pad count
 * and value belong together, since a wrong count cuts off too much or too little. A value of 2
 * bytes or less stands for no sources and is stored and read without the cipher.
 */
#include "sourcepath/sourcepath.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "boxregistry/boxregistry.h"
#include "sundries32/sundries32.h"
#include "win32/codepage.h"
#include "win32/owned.h"

using pel::win32::UniqueKey;

namespace sourcepath {
namespace {

using pel::cp932::IsLeadByte;

// Steps over both bytes of a double-byte character, because the second may equal a backslash: in
// 95 5C the 5C is part of the character and must stay.
std::string Swapped(const std::string& text, char from, char to) {
  std::string out = text;
  for (size_t i = 0; i < out.size(); ++i) {
    if (IsLeadByte(static_cast<unsigned char>(out[i]))) {
      ++i;
      continue;
    }
    if (out[i] == from) out[i] = to;
  }
  return out;
}

bool StartsNoCase(const std::string& text, const char* prefix) {
  size_t n = std::strlen(prefix);
  return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// Four bytes, lowest first: 300 is written as 2C 01 00 00.
void PutLength(std::string* out, size_t n) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
}

// The caller must make sure that four bytes are there. The cast to unsigned char keeps bytes from
// 80 up from being sign-extended into the higher ones.
uint32_t GetLength(const std::string& in, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return v;
}

// Uses at most the first 8 bytes of the text and leaves the rest zero. The setup works in place,
// so the buffer is ready for the cipher calls afterwards.
void PrepareKey(const char* keyText, BYTE key[SUN_KEY_BYTES]) {
  std::memset(key, 0, SUN_KEY_BYTES);
  std::memcpy(key, keyText, std::min<size_t>(std::strlen(keyText), 8));
  SunCipherKeySetup(key);
}

// A letter, ":" and the end or "/"; or "//" and at least one more character.
bool IsPlainPath(const std::string& a) {
  if (a.size() >= 2 && std::isalpha(static_cast<unsigned char>(a[0])) && a[1] == ':')
    return a.size() == 2 || a[2] == '/';
  return a.size() >= 3 && a[0] == '/' && a[1] == '/';
}

// Parses one record at `at`; the bytes consumed, 0 when none could be.
size_t ParseOne(const std::string& in, size_t at, RawEntry* entry) {
  size_t zero = in.find('\0', at);
  if (zero == std::string::npos) return 0;
  entry->address = in.substr(at, zero - at);
  size_t p = zero + 1;
  // A record may stop after the address, the flag or the zero behind it; what has been read so far
  // is still accepted as an entry.
  if (p >= in.size()) return p - at;
  entry->flag = in[p++];
  if (p >= in.size() || in[p] != '\0') return p - at;
  ++p;
  if (p >= in.size() || in[p] != '/') return p - at;
  while (p < in.size() && in[p] == '/') {
    // An item's head takes 6 bytes: the slash, the tag and four for the length.
    if (p + 6 > in.size()) return 0;
    char tag = in[p + 1];
    uint32_t n = GetLength(in, p + 2);
    p += 6;
    // Compares with the bytes left instead of adding n to p, so a huge length cannot overflow. The
    // check above guarantees that p is not past the end.
    if (n > in.size() - p) return 0;
    std::string bytes = in.substr(p, n);
    p += n;
    char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(tag)));
    // Items with other tags are dropped, but their bytes have already been stepped over, so the
    // next item is still found.
    if (lower == 'u' || lower == 'p' || lower == 'd') entry->items.emplace_back(tag, std::move(bytes));
    // Compose puts a zero after the user item only. It must be skipped here, or it would be taken
    // for the end of the record and the other items would be lost.
    if (lower == 'u' && p < in.size() && in[p] == '\0') ++p;
    if (p < in.size() && in[p] == '/') continue;
    if (p < in.size()) ++p;  // end of the record
    break;
  }
  return p - at;
}

std::string MailerName(const std::string& storage) {
  std::string path = "SOFTWARE\\Pellucrane\\Common\\DSX\\Storage\\x-mail-" + storage;
  UniqueKey key;
  std::string name = storage;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
    char buf[260] = {};
    // One byte less than the zeroed buffer, so the text is terminated even if the stored value has
    // no null.
    DWORD size = sizeof buf - 1, type = 0;
    if (RegQueryValueExA(key.get(), "MailerName", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ && buf[0])
      name = buf;
  }
  return name;
}

std::string MailName(const std::string& address) {
  std::string rest = address.substr(7);
  size_t colon = rest.find(":///");
  std::string storage = rest.substr(0, colon);
  std::string account, folder;
  if (colon != std::string::npos) {
    std::string tail = rest.substr(colon + 4);
    size_t slash = tail.find('/');
    account = tail.substr(0, slash);
    if (slash != std::string::npos) {
      std::string path = tail.substr(slash + 1);
      while (!path.empty() && path.back() == '/') path.pop_back();
      size_t last = path.rfind('/');
      folder = last == std::string::npos ? path : path.substr(last + 1);
    }
  }
  std::string mailer = MailerName(storage);
  if (account.empty() && folder.empty()) return mailer;
  if (account.empty() || folder.empty()) return mailer + " : " + (account.empty() ? folder : account);
  return mailer + " : " + account + " : " + folder;
}

}  // namespace

std::string Compose(const std::vector<Source>& sources) {
  std::string out;
  for (const Source& s : sources) {
    if (s.kind == kKindWeb) continue;
    out += s.address;
    out.push_back('\0');
    // Log sources are stored with the flag set whatever `subfolders` says; Describe ignores the
    // flag for them when reading.
    out.push_back(s.subfolders || s.kind == kKindLog ? '1' : '0');
    out.push_back('\0');
    out += "/U";
    PutLength(&out, s.user.size());
    out += s.user;
    out.push_back('\0');
    out += "/P";
    PutLength(&out, s.password.size());
    out += s.password;
    out += "/D";
    PutLength(&out, s.data.size());
    out += s.data;
    out.push_back('\0');
  }
  if (out.empty()) return std::string(2, '\0');
  // This extra zero ends the list, because ParseEntries stops where an address would start with a
  // zero.
  out.push_back('\0');
  return out;
}

int Encipher(std::string* bytes, const char* keyText) {
  int pad = static_cast<int>((8 - bytes->size() % 8) % 8);
  bytes->append(pad, '\0');
  BYTE key[SUN_KEY_BYTES];
  PrepareKey(keyText, key);
  SunEncipher(bytes->data(), static_cast<DWORD>(bytes->size()), key);
  return pad;
}

bool Decipher(std::string* bytes, int pad, const char* keyText) {
  // Checked before the cipher runs, so a refused value is left unchanged and the resize below
  // cannot go under zero.
  if (pad < 0 || pad > 7 || bytes->size() % 8 != 0 || static_cast<size_t>(pad) > bytes->size()) return false;
  BYTE key[SUN_KEY_BYTES];
  PrepareKey(keyText, key);
  SunDecipher(bytes->data(), static_cast<DWORD>(bytes->size()), key);
  bytes->resize(bytes->size() - pad);
  return true;
}

bool ParseEntries(const std::string& plain, std::vector<RawEntry>* out) {
  out->clear();
  if (plain.size() <= 2) return true;
  size_t at = 0;
  while (at < plain.size() && plain[at] != '\0') {
    RawEntry entry;
    size_t used = ParseOne(plain, at, &entry);
    // One bad record discards the entries before it too, so a caller never gets part of a list. A
    // nonzero result means at least one byte was used, so the loop always advances.
    if (used == 0) {
      out->clear();
      return false;
    }
    out->push_back(std::move(entry));
    at += used;
  }
  return true;
}

Source Describe(const RawEntry& raw) {
  Source s;
  // Stored paths may use either slash; the tests below only look for forward ones.
  std::string a = Swapped(raw.address, '\\', '/');
  if (IsPlainPath(a)) {
    s.kind = kKindFolder;
    s.name = Swapped(a, '/', '\\');
    // "D:" becomes "D:\" and "D:\" is kept, while "D:\x\" loses its last backslash.
    if (s.name.size() == 2) s.name += "\\";
    else if (s.name.size() > 3 && s.name.back() == '\\') s.name.pop_back();
    // A share path keeps one of its leading slashes: four after the colon.
    s.address = (a[0] == '/' ? "file://" : "file:///") + a + (a.back() == '/' ? "" : "/");
  } else {
    s.address = a;
    if (StartsNoCase(a, "file:///")) {
      s.kind = kKindFolder;
      std::string path = a.substr(8);
      if (path.size() > 3 && path.back() == '/') path.pop_back();
      s.name = Swapped(path, '/', '\\');
    } else if (StartsNoCase(a, "x-mail-")) {
      s.kind = kKindMail;
      s.name = MailName(a);
    } else if (StartsNoCase(a, "x-log:///")) {
      s.kind = kKindLog;
      s.name = a;
    } else {
      s.name = a;
    }
  }
  // Only the character '1' sets the flag; any other byte means no.
  s.subfolders = raw.flag == '1' && s.kind != kKindLog;
  // If a tag occurs twice, the later item wins, and capital and small letters are treated alike.
  for (const auto& [tag, bytes] : raw.items) {
    switch (std::tolower(static_cast<unsigned char>(tag))) {
      case 'u': s.user = bytes; break;
      case 'p': s.password = bytes; break;
      case 'd': s.data = bytes; break;
    }
  }
  return s;
}

bool LoadEntries(DWORD box, std::vector<RawEntry>* out) {
  out->clear();
  void* buffer = nullptr;
  DWORD size = 0;
  if (PlLWSL_DBLoadSourcePathInfo(box, &buffer, &size) != 0) {
    std::free(buffer);
    return false;
  }
  std::string bytes(static_cast<const char*>(buffer), size);
  std::free(buffer);
  // Has to come before the pad count is looked at: the empty value is stored in the clear, and a
  // count left from an earlier value may still be there.
  if (bytes.size() <= 2) return true;
  // A negative result means that there is no pad count, and the value is then parsed as plain
  // bytes.
  int pad = PlLWSL_LoadIscipher(box);
  if (pad >= 0 && !Decipher(&bytes, pad)) return false;
  return ParseEntries(bytes, out);
}

bool Load(DWORD box, std::vector<Source>* out) {
  std::vector<RawEntry> raw;
  out->clear();
  if (!LoadEntries(box, &raw)) return false;
  for (const RawEntry& r : raw) out->push_back(Describe(r));
  return true;
}

bool Store(DWORD box, const std::vector<Source>& sources) {
  std::string bytes = Compose(sources);
  // Leaves the pad count alone, since LoadEntries returns on such a short value before reading it.
  if (bytes.size() <= 2) return PlLWSL_DBStoreSourcePathInfo(box, bytes.data(), 2) == 0;
  // Must be read before the new count overwrites it, as it is needed again if the value cannot be
  // written.
  const int before = PlLWSL_LoadIscipher(box);
  int pad = Encipher(&bytes);
  // At this point the old value has not been touched, so giving up here needs no write to the
  // value.
  if (!PlLWSL_StoreIscipher(box, static_cast<DWORD>(pad))) return false;
  if (PlLWSL_DBStoreSourcePathInfo(box, bytes.data(), static_cast<DWORD>(bytes.size())) == 0) return true;
  // The old value stays: give it back its own pad count.
  if (before >= 0) PlLWSL_StoreIscipher(box, static_cast<DWORD>(before));
  return false;
}

}  // namespace sourcepath
