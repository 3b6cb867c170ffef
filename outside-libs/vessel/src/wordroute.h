// Word97 documents: detection by their "WordDocument" stream, and the converter route that
// hands a Word document to the word-processor document reader.
//
// A compound file whose "WordDocument" stream starts with the Word signature and a file
// format of Word 97 or later is "MS Word" 8.0 (kind 0x10, class 18). Its format names the
// word-processor sub-engine (scrivseek.dll), because what that engine reads is the converted
// document: when an engine stream is opened for a Word document through a format list that
// does not hold "MS Word" itself, vessel loads the converter docconv.dll by name, converts the
// file with its Convert entry into a temporary "PL Scrivlet" 8.0 compound file, and serves
// that file from the engine stream. The temporary file goes with the last user of the stream.
// The converter has no check entry: the detection here is the check.
#pragma once

#include <memory>
#include <optional>

#include "internal.h"

namespace vessel {

// The record of a Word97 document, or nothing.
std::optional<ConvFileKind> WordRecord(FileObject& file);
bool IsWord(const ConvFileKind& format);
// The document form a Word document is read as.
ConvFileKind WordTargetForm();
// Converts the document behind `file` into `into` (its file becomes the converted document);
// a failure code (the converter's own, such as its refusal of an encrypted file) or 0.
int32_t ConvertWord(const std::shared_ptr<FileObject>& file, StreamObject& into);

}  // namespace vessel
