// The mail client's text files, read from bytes.
#include "almail_files.h"

#include <cctype>

namespace almail {

namespace {

constexpr size_t kLine = 511;
constexpr size_t kMaxDepth = 32;

// Lines split at LF, the LF and a CR before it dropped.
std::vector<std::string_view> Lines(std::string_view bytes) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    std::string_view line = bytes.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return out;
}

std::string_view SkipBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

}  // namespace

bool StartsNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

Uninst ParseUninst(std::string_view bytes, std::string_view prefix) {
  Uninst u;
  bool inList = false;
  for (std::string_view line : Lines(bytes)) {
    if (inList) {
      static constexpr std::string_view kEnd = "\\Mailbox=";
      if (line.size() > kEnd.size() && EqualNoCase(line.substr(line.size() - kEnd.size()), kEnd)) {
        u.mailboxes.emplace_back(line.substr(0, line.size() - 1));
        continue;
      }
      inList = false;
    }
    if (line.substr(0, 11) == "[Mailboxes]") {
      inList = true;
      u.hasMailboxes = true;
      continue;
    }
    if (!prefix.empty() && StartsNoCase(line, prefix) && line.size() >= 3 &&
        EqualNoCase(line.substr(line.size() - 3), "lnk"))
      u.shortcuts.emplace_back(line);
  }
  return u;
}

std::vector<std::string> EntryList(std::string_view bytes) {
  std::vector<std::string> out;
  for (std::string_view line : Lines(bytes))
    if (line.size() >= 9 && line[8] == '=') out.push_back(std::string(line.substr(0, 8)) + ".alm");
  return out;
}

std::vector<std::string> TrashList(std::string_view bytes) {
  std::vector<std::string> out;
  for (std::string_view line : Lines(bytes)) {
    size_t eq = line.find('=');
    if (eq != std::string_view::npos && eq > 0) out.push_back(std::string(line.substr(0, eq)) + ".alm");
  }
  return out;
}

void ReadAddressFile(std::string_view bytes, AddressGroup* top, AddressBook* book) {
  std::vector<AddressGroup*> stack{top};
  auto add = [&](AddressGroup* group, std::string label, std::string value) {
    auto entry = std::make_unique<AddressEntry>();
    entry->label = std::move(label);
    entry->value = std::move(value);
    entry->number = static_cast<int>(book->entries.size());
    group->entries.push_back(entry.get());
    book->entries.push_back(std::move(entry));
  };
  size_t at = 0;
  while (at < bytes.size()) {
    // Lines of at most 511 bytes; the last byte of each is its LF.
    size_t end = bytes.find('\n', at);
    size_t length = end == std::string_view::npos ? bytes.size() - at : end - at + 1;
    if (length > kLine) length = kLine;
    std::string_view line = bytes.substr(at, length);
    at += length;
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = SkipBlanks(line);
    if (line.empty()) continue;
    if (StartsNoCase(line, "End Group")) {
      if (stack.size() > 1) stack.pop_back();
      continue;
    }
    if (StartsNoCase(line, "Separator")) continue;
    if (StartsNoCase(line, "Group")) {
      auto group = std::make_unique<AddressGroup>();
      group->name = line.size() > 6 ? std::string(line.substr(6)) : "";
      AddressGroup* made = group.get();
      stack.back()->groups.push_back(std::move(group));
      if (stack.size() < kMaxDepth) stack.push_back(made);
      continue;
    }
    // The label runs to the first colon followed by a blank; other colons are dropped.
    std::string label, value;
    size_t i = 0;
    bool split = false;
    for (; i < line.size(); ++i) {
      if (line[i] == ':') {
        if (i + 1 < line.size() && (line[i + 1] == ' ' || line[i + 1] == '\t')) {
          split = true;
          break;
        }
        continue;
      }
      label += line[i];
    }
    if (split) value = std::string(line.substr(i + 2));
    if (value.find(',') != std::string::npos) {
      auto group = std::make_unique<AddressGroup>();
      group->name = label;
      size_t from = 0;
      for (;;) {
        size_t comma = value.find(',', from);
        std::string piece = value.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        add(group.get(), piece, std::string(SkipBlanks(piece)));
        if (comma == std::string::npos) break;
        from = comma + 1;
      }
      stack.back()->groups.push_back(std::move(group));
    } else {
      add(stack.back(), label, std::string(SkipBlanks(value)));
    }
  }
}

}  // namespace almail
