// figdump's shape modes: shape records read by the shape reader and drawn by the builder.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "com/storage.h"
#include "figmodel/figmodel.h"

namespace figdump {

// Prints and draws the pages made; false when a record of them is damaged or the picture fails.
using ShowFn = std::function<bool(const std::vector<FigModelPage>&)>;

// The compound file at `path` opened for reading; null, said on standard error, when it is none.
IStorage* OpenCompoundFile(const std::string& path);
// A file of OfficeArt records (shape containers with FSP, property table and child anchor).
int RunRecords(const std::string& path, const ShowFn& show);
// The main document's drawing of a Word97 file, anchored by its FSPA table.
int RunDoc(const std::string& path, const ShowFn& show);

}  // namespace figdump
