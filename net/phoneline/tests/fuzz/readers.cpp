// The phonebook's readers on any text: a section's values, its scripts, the PAD list, the
// bounded pieces and the section walk of the writer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor.h"
#include "pbkfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const auto& p : pel::phoneline::SplitPieces(text, 127)) {
    if (p.text.size() > 127) __builtin_trap();
  }
  std::string before, after;
  pel::phoneline::ReadScriptNames(text, "ISP", &before, &after);
  if (before.size() > 126 || after.size() > 126) __builtin_trap();
  for (const auto& pad : pel::phoneline::ReadPadTypes(text)) {
    if (pad.size() > 126) __builtin_trap();
  }
  std::string value;
  if (pel::phoneline::PhonebookValue(text, "ISP", "PhoneNumber", &value) && value.size() > 255) __builtin_trap();
  std::vector<std::string> items;
  std::string chosen;
  pel::phoneline::ReadNumberSection(text, "[.Prefix]", &items, &chosen);
  for (const auto& item : items) {
    if (item.size() > 64) __builtin_trap();
  }
  // The writer's walk over an old section of any shape.
  std::string section = pel::phoneline::BuildEntrySection("ISP", "d", 1, "COM1", "1", text, "x25", "x25", "");
  if (section.compare(0, 5, "[ISP]") != 0) __builtin_trap();
  std::string four[4];
  pel::phoneline::SplitIpAddress(text.substr(0, 64), four);
  return 0;
}
