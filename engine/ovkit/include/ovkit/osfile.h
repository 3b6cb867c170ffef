// Operating-system files, temporary files and the file exceptions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "ovkit/api.h"
#include "ovkit/exception.h"
#include "ovkit/stackseq.h"

namespace orvane {

enum EntryKind : int32_t;

// Open flags, or-ed with the access mode (0 read, 1 write, 2 read and write).
enum OSFileFlags : int32_t {
  kOpenCreate = 0x100,
  kOpenTruncate = 0x200,
  kOpenExclusive = 0x400,  // with kOpenCreate: fail when the file exists
};

class ORV_API OSFile {
 public:
  OSFile(const char* name, int32_t accessMode, int32_t flags);
  // The name is root followed directly by extension (which carries its own dot).
  OSFile(const char* root, const char* extension, int32_t accessMode, int32_t flags);
  // A temporary file: a released one when there is one, else a new one.
  OSFile();
  OSFile(const OSFile&) = delete;
  OSFile& operator=(const OSFile&) = delete;
  virtual ~OSFile();

  void Open(int32_t accessMode, int32_t flags);
  void Close();
  void Remove();
  int32_t Seek(int32_t offset, int32_t origin);
  void TruncateToSize(int32_t size);
  // The file's size now; raises when the file cannot be looked at.
  int64_t Bytes();
  void SynchronizeOutput();
  // The data and what reading it back needs (the size), not the times: for files a log can
  // write again after a crash. StartWriteBack only asks the system to begin writing.
  void SynchronizeData();
  void StartWriteBack();
  // SynchronizeData of each file, their syncs side by side on threads so that the device's
  // cache flushes that end them are shared (numbered by the fault hook in order first). Raises
  // for the first file that failed, once every sync has ended.
  static void SynchronizeDataOfAll(OSFile* const* files, size_t count);
  [[noreturn]] void RaiseError(const char* failureText);

  // A temporary file marked so is deleted when it is released, not kept for reuse.
  void DeleteWhenReleased() { deleteWhenReleased_ = true; }

  const char* Name() const { return name_; }
  int32_t AccessMode() const { return accessMode_; }
  int32_t Descriptor() const { return descriptor_; }
  // Counts the opens and closes of this object: a descriptor seen again with the same count is
  // still the file it was (a number alone may come back for another file).
  uint32_t Openings() const { return openings_; }
  bool IsTemporary() const { return isTemporary_; }
  // A file open for writing that its owner only reads until told otherwise (a table kept
  // read-only for its readers): its stores read it as they read a file open for reading.
  void ReadOnlyFor(bool readers) { readOnlyFor_ = readers && accessMode_ != 0; }
  bool ReadOnlyForReaders() const { return readOnlyFor_; }

  static int Initialize();
  static const char* TempDir();
  static const char* TempFilePrefix();
  static char* GenerateTempFileName();
  // The existing file opened as the constructor opens it (no flags), or null, with nothing
  // raised or reported, when it cannot be: the caller then takes its own road to the error.
  static OSFile* OpenIfThere(const char* name, int32_t accessMode);

  // Objects come from a class-wide free list.
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 private:
  char* name_ = nullptr;
  bool isTemporary_ = false;
  bool deleteWhenReleased_ = false;
  bool readOnlyFor_ = false;
  int32_t accessMode_ = 0;
  int32_t openFlags_ = 0;
  int32_t descriptor_ = -1;
  uint32_t openings_ = 0;

  struct Opened {};
  OSFile(Opened, const char* name, int32_t accessMode, int32_t descriptor);
};

int32_t RealOpenFile(const char* name, int32_t openFlags);

// Raises FileException for a name that does not fit the fixed name buffer it is meant for (a
// cut name could name another file).
[[noreturn]] ORV_API void RaiseNameTooLong(const char* name);

// Released temporary files, kept open and empty for reuse; deleted at program exit.
class ORV_API TempFPList : public StackSeq {
 public:
  TempFPList();
  ~TempFPList() override;
  void SaveTempFile(char* name, int32_t descriptor);
  bool PopTempFile(char** name, int32_t* descriptor);
  bool DeleteOne();
  bool DeleteAll();

  // The process-wide list; at program exit its files, and the temporary files still in use,
  // are deleted.
  static TempFPList* Instance();

  struct Element {
    char* name;
    int32_t descriptor;
  };
};

class ORV_API OSException : public Exception {
 public:
  OSException(const char* reason, const char* className);
  OSException(const OSException& other);
  void Print(std::ostream& out) const override;
  void Report() const override;
  int32_t ErrorNumber() const { return errorNumber_; }

 protected:
  // The error number is the one the caller read before anything could change it.
  OSException(int32_t errorNumber, const char* reason, const char* className);

  int32_t errorNumber_;
};

class ORV_API FileException : public OSException {
 public:
  FileException(const char* fileName, const char* className);
  FileException(const FileException& other);
  ~FileException() override;
  void Print(std::ostream& out) const override;
  void Report() const override;
  const char* FileName() const { return fileName_; }

 protected:
  char* fileName_;
};

class FileAlreadyExistsException : public FileException {
 public:
  FileAlreadyExistsException(const char* fileName, const char* className);
  FileAlreadyExistsException(const FileAlreadyExistsException&) = default;
};

class ORV_API PathException : public FileException {
 public:
  PathException(const char* fileName, const char* path, EntryKind kind);
  PathException(const PathException& other);
  ~PathException() override;
  void Print(std::ostream& out) const override;
  void Report() const override;
  const char* SearchedPath() const { return path_; }
  EntryKind Kind() const { return kind_; }

 private:
  char* path_;
  EntryKind kind_;
};

}  // namespace orvane
