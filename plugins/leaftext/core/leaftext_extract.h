// The PDF library's part of a conversion.
#pragma once

#include "leaftext_core.h"

namespace leaftext {

// The text of every page through `sink`, then the document information. 0, or
// LEAFTEXT_E_PDF_LIBRARY (the document cannot be opened: missing, damaged, or encrypted without
// the password setting), or a write failure of the sink.
int32_t ExtractPdfText(const std::string& linuxPath, const Options& options, const TextLayout::Sink& sink,
                       DocumentInfo* info);

}  // namespace leaftext
