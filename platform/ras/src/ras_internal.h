#pragma once

#include <string>
#include <vector>

#include "ras/ras.h"

namespace pel::ras {

// Holds the root's lock file for the stand-in's state.
class StateLock {
 public:
  StateLock();
  ~StateLock();
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;

 private:
  int fd_ = -1;
};

// Callers hold a StateLock.
std::vector<Connection> LoadConnections();
bool SaveConnections(const std::vector<Connection>& connections);
DWORD NextHandle();

DialScript ScriptFor(const std::string& entry);
DWORD DeleteEntry(const std::string& phonebook, const std::string& entry);

}  // namespace pel::ras
