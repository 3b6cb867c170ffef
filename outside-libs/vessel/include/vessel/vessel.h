// vessel: files, compound storages, streams, typed values, format detection and sub-engine
// loading. Flat functions; a result below 0 is a failure code (STG_E_* values and the ones
// below). Handles are 32-bit numbers of vessel's own table, VESSEL_NONE (-1) meaning none;
// typed values are addresses of their data (the bytes of a "BIN" value, a ConvFileKind for
// "VFK", ...), reference-counted by vessel.
//
// Clients link vessel; the ordinals in the comments are its contract.
#pragma once

#include <cstdint>

#include "com/storage.h"
#include "vessel/kinds.h"
#include "vessel/vare.h"
#include "win32/types.h"

#define VESSEL_API extern "C" PEL_EXPORT

// Failures of vessel's own.
#define VESSEL_E_UNREADABLE ((int32_t)0x80030105)  // the file exists but cannot be read
#define VESSEL_E_NOTFILE ((int32_t)0x80030001)     // a folder or another object that is no file
#define VESSEL_E_NOFORMAT ((int32_t)0x800300FD)    // no format of the list fits the file
#define VESSEL_E_NOENGINE ((int32_t)0x800300FE)    // the format names no sub-engine, or it is missing
#define VESSEL_E_HANDLE ((int32_t)0x80030006)      // not a handle of the right kind
#define VESSEL_E_VALUE ((int32_t)0x80030009)       // not a live value of the right type
#define VESSEL_E_ARGUMENT ((int32_t)0x80030057)
#define VESSEL_E_MEMORY ((int32_t)0x80030008)
#define VESSEL_E_TOOLARGE ((int32_t)0x80030070)  // beyond what vessel converts in memory

// Property keys ("VII" values, first word) and the information record vessel answers with.
#define VESSEL_KEY_FORMAT 0x10000009u      // format detection request
#define VESSEL_KEY_SIZE 0x10000008u        // raw size: u32 at +12 set = absent, u64 at +16
#define VESSEL_KEY_ELEMENT 0x50000001u     // element information: u32 at +84 set = too large,
                                           // u32 size at +88 (high word at +92), u16 version at +152
#define VESSEL_KEY_STORAGE 0x40000001u     // storage information: class id at +132
#define VESSEL_KEY_DOCUMENT_INFO 0x3110000Cu  // a document-information block set by a converter
                                              // (a summary-information section from its size on)
#define VESSEL_KEY_TITLE 0x31000002u          // the title: UTF-16 with its NUL; unless set itself,
                                              // the PIDSI_TITLE of the section above
#define VESSEL_KEY_EXTENSION 0x10000005u  // a file's extension (without the dot) as a "STR" value
#define VESSEL_KEY_PASSWORD 0x1000000Bu   // the password a file is read with (UTF-16, set only)
#define VESSEL_INFO_BYTES 256

// The viewer component of the plain-text formats: the "FileViewer" format property.
#define VESSEL_TEXT_VIEWER_CLSID u"{6F3B2C10-5E7A-4D21-9B3C-1A2E4F6D8C01}"

// Seek origins.
#define VESSEL_SEEK_SET 0
#define VESSEL_SEEK_CUR 0x1000
#define VESSEL_SEEK_END 0x2000
// Mode words of opening a sub-storage or sub-stream (60, 72). Creating needs a writable
// parent: a storage that exists is opened for writing, a stream that exists is replaced.
#define VESSEL_MODE_CREATE 0x10001      // also 1, 0x10000 and 0x10002
#define VESSEL_MODE_READ 0x10003        // an existing element, read only (any other word too)
#define VESSEL_MODE_READWRITE 0x10004   // an existing element, writable when its parent is
                                        // (read only below a read-only source)

// Read and write flags: with this bit the current position is used (and advanced).
#define VESSEL_AT_CURRENT 0x1000

// ---- Sessions
// 11: readiness; sets *word to 1.
VESSEL_API int32_t VesselReadiness(int32_t* word);
// 12, 13: a session around the other calls; the word (may be null) is the caller's.
VESSEL_API int32_t VesselSessionBegin(int32_t* word);
VESSEL_API int32_t VesselSessionEnd(int32_t* word);

// ---- Typed values
// 14: a zeroed value of `type`; `size` is the count of an "LST", the units of a "STR", the
// bytes of a "BIN" (ignored for the fixed-size types). `one` must be 1.
VESSEL_API int32_t VesselCreateValue(int32_t one, uint32_t type, uint32_t size, void** out);
// 15: drops one reference; the last frees the value. Null does nothing.
VESSEL_API int32_t VesselFreeValue(void* value);
// 16: a value of the new size keeping the leading bytes (it may move).
VESSEL_API int32_t VesselResizeValue(void* value, int32_t one, uint32_t size, void** out);
// 17: one more reference.
VESSEL_API int32_t VesselAddRef(void* value);
// The type and data size of a live value (0 when it is none).
VESSEL_API uint32_t VesselValueType(const void* value, uint32_t* size);

// ---- Files
// 20: opens a file for reading (parent -1, mode 4; the viewer's 0x10006 is the same). Missing: STG_E_FILENOTFOUND or
// STG_E_PATHNOTFOUND; a folder: VESSEL_E_NOTFILE; present but unreadable (access, sharing):
// VESSEL_E_UNREADABLE.
VESSEL_API int32_t VesselOpenFile(int32_t parent, uint32_t mode, const WCHAR* path, VesselHandle* out);
// 25.
VESSEL_API int32_t VesselCloseFile(VesselHandle file);
// 30: whether the file may be read: mode 1 without a password, mode 2 with `password`.
// *answer 1: a password is needed or the one given is wrong; 0: readable. vessel itself knows
// no protected format, so every file it opens answers 0.
VESSEL_API int32_t VesselCheckAccess(VesselHandle file, int32_t mode, const WCHAR* password, int32_t* answer);
// 21: creates a new file for writing in the temporary folder from a name template whose "?"
// become random letters (created exclusively, mode 0600).
VESSEL_API int32_t VesselCreateTempFile(const WCHAR* nameTemplate, uint32_t flags, VesselHandle* out);
// 26: the path of a file (or of the file behind a stream) as a "STR" value.
VESSEL_API int32_t VesselFilePath(VesselHandle handle, uint32_t flags, uint32_t kind, void** out);
// 22: deletes the file at `path` (parent -1).
VESSEL_API int32_t VesselDeleteFile(int32_t parent, uint32_t flags, const WCHAR* path);

// ---- Formats and sub-engines
// 29: the file's format as a new "VFK" value. Text in Shift-JIS, EUC-JP, ISO-2022-JP,
// UTF-8 or UTF-16 is kind 0x22 class 0 ("Text", "CSV" or "HTML"); a compound file is kind
// 0x10 class 18, named after the maker's document kind and version its root class id marks
// (detect.h), else "Compound Document"; anything else kind 0x10 "Binary".
VESSEL_API int32_t VesselDetectFormat(VesselHandle file, uint32_t flags, void* request, ConvFileKind** out,
                                      int32_t reserved);
// 99: a text property of a format ("RetrieveSubEngine": the sub-engine's library name;
// "FileViewer": the class id of its viewer component) as a "STR" value; VESSEL_E_NOENGINE
// when the format has none.
VESSEL_API int32_t VesselFormatString(const ConvFileKind* format, const char* property, void** out);
// 101, 102, 103: loads the library a format names, unloads it, and resolves its entry
// <MODULE>_<suffix> ("VARE_Function").
VESSEL_API int32_t VesselLoadEngine(const ConvFileKind* format, const char* property, VesselHandle* out);
VESSEL_API int32_t VesselUnloadEngine(VesselHandle module);
VESSEL_API int32_t VesselResolveEntry(VesselHandle module, const char* suffix, VareFunction* out);
// 50: a stream over a file's content, read as the element of `formats` that fits the file's
// format (all five fields, else the same name), handed out with a reference in *chosen.
// A null list takes the file's own format.
VESSEL_API int32_t VesselOpenEngineStream(uint32_t flags, VesselHandle file, const VesselList* formats,
                                          const ConvFileKind* fileFormat, VesselHandle* out, ConvFileKind** chosen);
// 104: formats a client may read instead; 0 and no list.
VESSEL_API int32_t VesselMatchFormats(void* source, int32_t reserved, const VesselList* formats,
                                      const ConvFileKind* fileFormat, VesselList** out);
// 110: vessel's own reader of a stream, with the sub-engine protocol (commands 11, 13, 12;
// others fail with {3, 17}). Plain text ("Text", "CSV") comes as body-text entries in
// Shift-JIS form (converted as "Auto" does), in blocks cut at line ends; other formats give
// no blocks.
VESSEL_API int32_t VesselTextSource(int32_t command, VareParams* params, VareStatus* status);

// ---- Streams
// 51 and 73 (the same call).
VESSEL_API int32_t VesselCloseStream(VesselHandle stream);
VESSEL_API int32_t VesselReleaseStream(VesselHandle stream);
// 76: moves the position (origin VESSEL_SEEK_*); the new position in *position (may be null).
VESSEL_API int32_t VesselSeek(VesselHandle stream, uint32_t origin, int64_t offset, int64_t* position);
// 78 and 79 (the same call): reads at the current position (VESSEL_AT_CURRENT set) or at
// `position`; returns the bytes read (fewer at the end), also in *read (may be null).
VESSEL_API int32_t VesselRead(VesselHandle stream, uint32_t flags, void* buffer, uint32_t count, int64_t position,
                              uint32_t* read);
VESSEL_API int32_t VesselReadBlock(VesselHandle stream, uint32_t flags, void* buffer, uint32_t count,
                                   int64_t position, uint32_t* read);
// 80: writes to a stream over a writable file (a temporary file) or a sub-stream opened for
// writing; bytes a forward seek passed over read as zeros. STG_E_ACCESSDENIED else.
VESSEL_API int32_t VesselWrite(VesselHandle stream, uint32_t flags, const void* data, uint32_t count,
                               int64_t position, uint32_t* written);
// 58: a property of a stream or storage: VESSEL_KEY_SIZE gives a new information record
// (also of a file), VESSEL_KEY_EXTENSION a file's extension, a
// key set with VesselSetProperty a "BIN" copy of its block (size in *count); an absent key is
// STG_E_FILENOTFOUND. Elements of a writable compound file keep their properties in the file
// (the stream "\x03VesselProperties" of the storage that holds them); others in memory.
VESSEL_API int32_t VesselGetProperty(VesselHandle element, uint32_t flags, const void* key, void** out,
                                     uint32_t* count);
// 59: stores a block under a key (of a file: only VESSEL_KEY_PASSWORD).
VESSEL_API int32_t VesselSetProperty(VesselHandle element, uint32_t flags, const void* key, const void* data,
                                     uint32_t size);
// 85 and 68: element information (VESSEL_KEY_ELEMENT, VESSEL_KEY_STORAGE) as a new record in
// *out; with a null out the key value itself receives it. A sub-stream's version (+152) is the
// low word of the state bits of the storage that holds it.
VESSEL_API int32_t VesselQueryInfo(VesselHandle element, uint32_t flags, void* key, void** out, int32_t reserved);
VESSEL_API int32_t VesselStorageInfo(VesselHandle element, uint32_t flags, void* key, void** out,
                                     int32_t reserved);
// 52: a stream that copies `source` into `file`; 53 copies (offset 0, count -1: everything).
VESSEL_API int32_t VesselBindStream(VesselHandle source, uint32_t flags, VesselHandle file, VesselHandle* out);
VESSEL_API int32_t VesselCopyStream(VesselHandle bound, int64_t offset, int64_t count, int32_t reserved);

// ---- Compound storages
// 71: the compound storage behind a file or stream (the caller releases it).
VESSEL_API int32_t VesselStorageInterface(VesselHandle handle, uint32_t flags, IStorage** out);
// 60, 61: a sub-storage by name ("VFI" or "VEI" value, compared without case) of a file,
// storage or stream handle; an absent one is STG_E_FILENOTFOUND. Releasing the root of a
// compound file created or opened for writing by path commits it (and returns the result).
VESSEL_API int32_t VesselOpenStorage(VesselHandle parent, uint32_t mode, const void* name, VesselHandle* out);
VESSEL_API int32_t VesselReleaseStorage(VesselHandle storage);
// 62: a new compound file at `path` (one that is there is replaced), its root as a writable
// storage handle.
VESSEL_API int32_t VesselCreateStorageFile(const WCHAR* path, uint32_t flags, VesselHandle* out);
// 63: the root storage of the compound file at `path`; writable with VESSEL_MODE_READWRITE.
VESSEL_API int32_t VesselOpenStorageFile(const WCHAR* path, uint32_t mode, VesselHandle* out);
// 72: a sub-stream by name, with the mode words above.
VESSEL_API int32_t VesselOpenStream(VesselHandle parent, uint32_t mode, const void* name, VesselHandle* out);

// ---- Code conversion
// 226: a code-page setting: "Auto" (detect), "ShiftJis", "EucJp", "Jis", "Utf8", "Utf16".
VESSEL_API int32_t VesselCreateConversion(const char* name, uint32_t flags, int32_t reserved, void** out);
// 228: a conversion client (a name only).
VESSEL_API int32_t VesselCreateClient(uint32_t flags, const char* name, void** out);
// 227: from now on the stream delivers Shift-JIS text converted from `source` (a code-page
// setting; null = "Auto"), rewound to 0. `target` may be null, a client, a "ShiftJis" setting
// or a list holding one; any other target fails. *out (may be null) receives the target
// setting with a reference.
VESSEL_API int32_t VesselAttachConversion(VesselHandle stream, uint32_t flags, void* source, void* target,
                                          void** out, int32_t reserved);
