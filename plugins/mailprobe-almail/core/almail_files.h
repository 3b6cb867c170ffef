// The mail client's text files, read from bytes: the installer's record (Uninst.inf), a
// folder's mail list (Entry.lst) and trash list, and the address files with their groups.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace almail {

// Shortcut lines (they begin with `prefix` and end with "lnk", both without case) and the
// mailbox directories of the "[Mailboxes]" list; `hasMailboxes` whether that line came.
struct Uninst {
  std::vector<std::string> shortcuts;
  std::vector<std::string> mailboxes;
  bool hasMailboxes = false;
};
Uninst ParseUninst(std::string_view bytes, std::string_view prefix);

// The mail file names of an Entry.lst: a line whose ninth character is '=' names its first
// eight characters + ".alm".
std::vector<std::string> EntryList(std::string_view bytes);
// The names of a trash list: each line holding '=' names the text before it + ".alm".
std::vector<std::string> TrashList(std::string_view bytes);

struct AddressEntry {
  std::string label, value;
  int number = 0;
};
struct AddressGroup {
  std::string name;
  std::vector<std::unique_ptr<AddressGroup>> groups;
  std::vector<AddressEntry*> entries;
};
// A book: its top-level groups and every entry in the order read (an entry's index is its
// number).
struct AddressBook {
  std::vector<std::unique_ptr<AddressGroup>> groups;
  std::vector<std::unique_ptr<AddressEntry>> entries;
};
// Reads an address file into `group` (entries also join the book's list).
void ReadAddressFile(std::string_view bytes, AddressGroup* group, AddressBook* book);

bool StartsNoCase(std::string_view text, std::string_view prefix);
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace almail
