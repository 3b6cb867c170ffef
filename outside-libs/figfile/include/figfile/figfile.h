// figfile: the figure document in a storage. One stream, "FigurePages", little-endian:
//   "PFIGDOC1", u16 format, u16 0, u32 page count, then per page i32 page number, u32 record
//   count and the records one after another, each sized by its own length field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "com/storage.h"
#include "figmodel/figmodel.h"
#include "win32/types.h"

#define FIGFILE_API extern "C" PEL_EXPORT

#define FIGFILE_STREAM u"FigurePages"
#define FIGFILE_FAILED 0xFFFF

// Writes the document of `block` in `model` into `storage` (replacing the stream); `format` is
// stored; *written (when not null) receives the stream's byte size. 0xFFFF on failure (no such
// document, a storage that cannot take the stream, a write that falls short), else 0.
FIGFILE_API uint16_t FIGFILE_SaveFIGMODEL(IStorage* storage, uint32_t model, const uint32_t* block, int32_t format,
                                          uint32_t* written);

// Reads the document back; false with a reason in *error when the stream is absent or not
// what the writer writes (every count and length is checked against what is there).
PEL_EXPORT bool FigFileRead(IStorage* storage, std::vector<FigModelPage>* pages, int32_t* format, std::string* error);
// The same from the stream's bytes.
PEL_EXPORT bool FigFileParse(const uint8_t* data, size_t size, std::vector<FigModelPage>* pages, int32_t* format,
                             std::string* error);
