// What an analyzer library supplies below the shared ML_ and AD_ layer: one object per context
// that knows the mail client's files. Nodes are the analyzer's own; it answers -3 for a node it
// did not hand out. Texts are Shift-JIS; the layer converts and delivers them.
#pragma once

#include <memory>
#include <string>

#include "mailprobe/ml.h"
#include "mailprobe/nodes.h"

namespace mlp {

// The user handle's text, which stands in for a node wherever one is accepted.
inline constexpr char kUserHandleText[] = "CMLNOA User Handle";

enum class MailHeader { Subject, From, To, MessageId };

// How AD_ texts are delivered (the ML_ family has one rule in every library).
enum class AddressTexts {
  CharacterCount,  // UTF-16 lengths in characters, kind 1 with 5 spare bytes, other kinds UTF-16
  TerminatedBytes, // lengths in bytes with the terminator, kinds other than 1 and 2 refused
};

class Analyzer {
 public:
  virtual ~Analyzer() = default;

  // The first step of making any context (ML_Initialize, AD_Initialize and the passing one of
  // ML_IsExistMailer); a failure ends the creation with its result.
  virtual int Create() { return 0; }

  // ---- ML_ side
  virtual bool IsInstalled() = 0;
  virtual std::string MailerName() const = 0;
  // Reads the client's settings and folders; the root node below which the accounts hang.
  virtual int Initialize(void** root) = 0;
  // The result of ML_Terminate before the context goes (its destructor deletes what it delivered).
  virtual int Finish() { return 0; }
  virtual int UserName(std::string* out) = 0;
  // Libraries with user objects of their own override both.
  virtual int UserCount(int* out) {
    *out = 1;
    return 0;
  }
  virtual int User(int, void* userHandle, void** out) {
    *out = userHandle;
    return 0;
  }
  virtual int NodeName(void* node, std::string* out) = 0;
  virtual int AccountCount(void* root, void* user, int* out) = 0;
  virtual int Account(void* root, void* user, int index, void** out) = 0;
  virtual int ChildFolderCount(void* node, int* out) = 0;
  virtual int ChildFolder(void* node, int index, void** out) = 0;
  virtual int OpenFolder(void* node) = 0;
  virtual int CloseFolder(void* node) = 0;
  virtual int MailCount(void* node, int* out) = 0;
  virtual int Header(void* node, int mail, MailHeader which, std::string* out) = 0;
  virtual int ContentType(void* node, int mail, int body, std::string* out) = 0;
  // Seconds since 1970-01-01 00:00 UTC.
  virtual int Date(void* node, int mail, int* out) = 0;
  virtual int Source(void* node, int mail, std::string* out) = 0;
  virtual int BodyCount(void* node, int mail, int* out) = 0;
  virtual int BodyPath(void* node, int mail, int body, std::string* out) = 0;
  virtual int AttachmentCount(void* node, int mail, int* out) = 0;
  virtual int AttachmentPath(void* node, int mail, int index, std::string* out) = 0;
  virtual int SetTempFileName(const std::string& path) = 0;

  // ---- AD_ side; an analyzer without an address book leaves these at -3.
  virtual AddressTexts AddressTextRule() const { return AddressTexts::TerminatedBytes; }
  // AD_Initialize's reading after Create (a failure ends the context), and AD_Terminate's result.
  virtual int AdInitialize() { return 0; }
  virtual int AdFinish() { return 0; }
  virtual int AdUserCount(int* out) { return Unsupported(out); }
  virtual int AdUser(int, void** out) { return Unsupported(out); }
  virtual int AdAccountCount(void*, int* out) { return Unsupported(out); }
  virtual int AdAccount(void*, int, void** out) { return Unsupported(out); }
  virtual int AdOpenBook(void*, void** out) { return Unsupported(out); }
  virtual int AdCloseBook(void*) { return -3; }
  virtual int AdName(void*, std::string*) { return -3; }
  virtual int AdGroupCount(void*, int* out) { return Unsupported(out); }
  virtual int AdGroup(void*, int, void** out) { return Unsupported(out); }
  virtual int AdAddressCount(void*, int* out) { return Unsupported(out); }
  virtual int AdAddress(void*, int, void** out) { return Unsupported(out); }
  virtual int AdId(void*, int* out) { return Unsupported(out); }
  virtual int AdFieldCount(void*, int* out) { return Unsupported(out); }
  virtual int AdFieldName(void*, int, std::string*) { return -3; }
  virtual int AdFieldLabel(void*, int, std::string*) { return -3; }
  virtual int AdFieldIndex(void*, const std::u16string&, int* out) { return Unsupported(out); }
  virtual int AdSubValueCount(void*, int, int* out) { return Unsupported(out); }
  virtual int AdSubValue(void*, int, int, std::string*) { return -3; }

 private:
  template <typename T>
  static int Unsupported(T*) { return -3; }
};

// An analyzer whose address books have no accounts (AD_GetAccountCount -1) and one fixed field
// catalogue for every entry.
class FixedBookAnalyzer : public Analyzer {
 public:
  explicit FixedBookAnalyzer(const FieldCatalogue& fields) : fields_(fields) {}

  int AdAccountCount(void*, int* out) override {
    *out = -1;
    return 0;
  }
  int AdAccount(void*, int, void** out) override {
    *out = nullptr;
    return 0;
  }
  int AdFieldCount(void*, int* out) override { return fields_.Count(out); }
  int AdFieldName(void*, int field, std::string* out) override { return fields_.Name(field, out); }
  int AdFieldLabel(void*, int field, std::string* out) override { return fields_.Label(field, out); }

 protected:
  const FieldCatalogue& fields_;
};

// Each analyzer library defines both: a new context, and whether the library has one user
// only (the user handle stands for it, and ML_GetUserCount answers 1 without a handle).
std::unique_ptr<Analyzer> NewAnalyzer();
bool SingleUserLibrary();

// Escapes a display name: '#', '/' and '\' of single-byte characters become %23, %2f and %5c.
std::string EscapeName(const std::string& cp932);

// The text rules of the interface; each returns the export's result and leaves the record
// without an allocation on failure.
int DeliverMailText(const std::string& cp932, MLText* out);
int DeliverAddressText(const std::string& cp932, AddressTexts rule, MLText* out);

}  // namespace mlp
