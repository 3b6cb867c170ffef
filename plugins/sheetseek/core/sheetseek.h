// The spreadsheet and address-book engine's inner parts, shared by the module and its tests.
#pragma once

#include <cstdint>
#include <string>

#include "com/storage.h"
#include "vessel/vare.h"

namespace sheetseek {

// The engine's single entry (the module exports it under its own name).
int32_t Call(int32_t command, VareParams* params, VareStatus* status);

// Copies an embedded item's storage into a new compound file at `path` (created or replaced):
// every sub-storage whole and every stream but U+0003 "EmbeddedPress" (any letter case).
HRESULT CopyEmbedding(IStorage* item, const std::u16string& path);

// Registry value that turns the frame pass off when it is 1.
inline constexpr char kOptionsKey[] = "SOFTWARE\\Pellucrane\\Common\\SHEETSEEK";
inline constexpr char kNoFramesValue[] = "DoesNotSearchFrames";

}  // namespace sheetseek
