// PDF documents: detection by their header, and the converter route that hands the text of a
// PDF to vessel's own reader.
//
// A PDF 1.0 to 1.2 is kind 0x20 class 0 "PDF" with the header's version. Its format names the
// plain-text engine (filtertext.dll) as its sub-engine, because what a host reads is text:
// when an engine stream is opened for a PDF through a format list that does not hold "PDF"
// itself, vessel loads the converter leaftext.dll by name, checks the file with its
// CheckFileKind, converts it with Convert into a temporary text stream, and serves that text
// (Shift-JIS) and its document-information block from the engine stream. vessel's own reader
// then delivers the text as body-text entries and the block's title, author, keywords and
// dates as property entries. The temporary file is removed before the stream is handed out.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "internal.h"

namespace vessel {

// The record of a PDF 1.0 to 1.2, or nothing.
std::optional<ConvFileKind> PdfRecord(const FileObject& file);
bool IsPdf(const ConvFileKind& format);
// The sub-engine library a format names (EngineOf, and the plain-text engine for PDF).
const char* RouteEngineOf(const ConvFileKind& format);
// The text form a PDF is read as.
ConvFileKind PdfTextForm();
// Converts the PDF behind `file` into `into` (text, properties); a failure code or 0.
int32_t ConvertPdf(const std::shared_ptr<FileObject>& file, StreamObject& into);
// Property entries (name after U+FF20, value) of a document-information block.
std::vector<std::pair<std::u16string, std::u16string>> DocumentInfoEntries(const std::string& block);

}  // namespace vessel
