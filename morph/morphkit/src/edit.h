// The edit session: the library's one writable (or read-only) view of its open dictionary, the
// current block in the working buffers, the counters and the batch flag; and the operations on
// one entry that registration, deletion, replacement and merging are made of.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editblock.h"

namespace morphkit {

struct EditSession {
  bool open = false;
  int16_t mode = 0;
  bool batch = false;
  uint32_t registered = 0;
  uint32_t rejected = 0;
  uint32_t attempts = 0;  // words offered for registration, refused or not
  // The current block and the byte codes it is edited with (committed with it).
  bool haveBlock = false;
  size_t blockIndex = 0;
  EditBlock block;
  int16_t codes[256] = {};
};

EditSession& Session();
bool SessionWritable();
// Forgets the current block: the next operation reads its block again.
void ForgetBlock();

// Registers one entry of `key`: code (low 9 bits), half-width reading, candidates. Returns 0
// or a result of Morph_RegisterWord; `duplicates` gets the bits of candidates already held.
int16_t RegisterEntry(const std::string& key, uint16_t code, const std::string& reading,
                      const std::vector<std::string>& candidates, uint8_t* duplicates);
// Removes the registered entry of that code, reading and candidates: 0, -2 none, -1 failure.
int16_t DeleteEntry(const std::string& key, uint16_t code, const std::string& reading,
                    const std::vector<std::string>& candidates);
// Whether the registered entry of that code, reading and candidates is stored.
bool HasEntry(const std::string& key, uint16_t code, const std::string& reading,
              const std::vector<std::string>& candidates);
// Gives the registered entry of that code and reading new candidates: 0, -2 none, or a failure.
int16_t ReplaceCandidates(const std::string& key, uint16_t code, const std::string& reading,
                          const std::vector<std::string>& oldCandidates, const std::vector<std::string>& candidates);

}  // namespace morphkit
