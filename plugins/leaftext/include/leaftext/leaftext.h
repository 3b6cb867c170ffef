// leaftext: the PDF-to-text converter with the converter trio. Hosts load "leaftext.dll" by
// name and resolve the three exports; the ordinals are its contract.
#pragma once

#include <cstdint>

#include "vessel/vessel.h"

// Results.
#define LEAFTEXT_E_NOT_PDF ((int32_t)0x800FF000)    // not a PDF 1.0 to 1.2, or no %EOF at its end
#define LEAFTEXT_E_CONVERT ((int32_t)0x800F0010)    // kinds that do not match, or a failed conversion
#define LEAFTEXT_E_PDF_LIBRARY ((int32_t)0x8003001E)  // the document cannot be opened or read

// Options (HKEY_LOCAL_MACHINE, 4-byte values; "Password" text, no default).
inline constexpr char kLeaftextOptionKey[] = "SOFTWARE\\Pellucrane\\Common\\Pdf";

// 12: checks the stream (at offset 0) for a PDF 1.0 to 1.2; the record's name and version become
// "PDF" 1.2, handed back with a reference in *outKind (may be null). *title (may be null) gets
// the Info title as a "STR" value. Results: 0 (title found, or encrypted), 1 (no title),
// LEAFTEXT_E_NOT_PDF, or a vessel read failure.
typedef int32_t (*LeaftextCheckFileKindProc)(VesselHandle stream, ConvFileKind* kind, ConvFileKind** outKind,
                                             void** title);
// 11: two "LST" values of one ConvFileKind each: PDF 1.2 and Text.
typedef int32_t (*LeaftextGetSupportedConvertProc)(VesselList** sources, VesselList** targets);
// 10: converts the PDF in `source` into Shift-JIS text appended to `destination` (a writable
// stream), with the document-information block stored under VESSEL_KEY_DOCUMENT_INFO.
typedef int32_t (*LeaftextConvertProc)(VesselHandle source, VesselHandle destination, const ConvFileKind* sourceKind,
                                       const ConvFileKind* targetKind, uint32_t flags);
