// The "ObjectPool" readers over any object streams: the class id and icon flag of an object
// ("\1CompObj", "\3ObjInfo"), and the copy of its storage into the output's embedded items.
// Input: u16 length and the CompObj bytes, u16 length and the ObjInfo bytes, then the bytes of
// one more stream of the object.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "com/runtime.h"
#include "com/unknown.h"
#include "docfixture/docfixture.h"
#include "docfixture/word97.h"
#include "drawing.h"
#include "embedded.h"
#include "pel/testing.h"
#include "vessel/vessel.h"
#include "win32/codepage.h"

namespace {

// The process id in the name keeps fuzzer processes that run side by side apart. Within one
// process the path is the same for every input, so each run must remove the file before the next
// one starts.
std::string Scratch(const char* what) {
  return pel::testing::RunScratchFolder() + "/docconv-objectpool-fuzz-" + std::to_string(getpid()) + what;
}

// The result codes are dropped and the handle starts as VESSEL_NONE, so the caller learns of a
// failure from the handle alone.
VesselHandle Open(const std::string& path, bool create) {
  std::u16string wide = pel::cp932::ToUtf16(path).value_or(u"");
  VesselHandle h = VESSEL_NONE;
  if (create)
    VesselCreateStorageFile(reinterpret_cast<const WCHAR*>(wide.c_str()), 0, &h);
  else
    VesselOpenStorageFile(reinterpret_cast<const WCHAR*>(wide.c_str()), VESSEL_MODE_READ, &h);
  return h;
}

// Takes a little-endian u16 length and that many bytes, moving both references past them. A length
// beyond the input is cut to what is left: 05 00 41 42 gives "AB". With fewer than two bytes it
// returns an empty string and consumes nothing, so a lone byte stays for the next reader.
std::string Part(const uint8_t*& data, size_t& size) {
  if (size < 2) return std::string();
  size_t n = size_t(data[0] | data[1] << 8);
  data += 2, size -= 2;
  if (n > size) n = size;
  std::string s(reinterpret_cast<const char*>(data), n);
  data += n, size -= n;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The two initializers run in the order written, so the first chunk is the CompObj; swapping
  // them would change the meaning of a stored corpus.
  const std::string compObj = Part(data, size), objInfo = Part(data, size);
  const std::string other(reinterpret_cast<const char*>(data), size);
  // Built once per process: the document around the object does not depend on the input.
  static const std::pair<std::string, std::string> word = [] {
    docfixture::Word97 doc;
    doc.pieces = {{u"x\r"}};
    std::pair<std::string, std::string> streams;
    docfixture::BuildWord97(doc, &streams.first, &streams.second);
    return streams;
  }();
  // The name is two literals because a hex escape takes every hex digit after it: "\x01CompObj" in
  // one piece would read the C as part of the number.
  std::vector<docfixture::Node> object = {docfixture::Node(u"\x01" u"CompObj", false, compObj),
                                          docfixture::Node(u"\x03" u"ObjInfo", false, objInfo),
                                          docfixture::Node(u"\x01" u"Ole10Native", false, other)};
  const std::string source = Scratch(".doc"), output = Scratch(".stg");
  // The object's storage is named "_1" to answer the request for object 1 below.
  if (!docfixture::WriteCompound(source, GUID{0x00020906, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}, 0,
                                 {docfixture::Node(u"WordDocument", false, word.first),
                                  docfixture::Node(u"1Table", false, word.second),
                                  docfixture::Node(u"Data", false, std::string(4, '\0')),
                                  docfixture::Node(u"ObjectPool", true, {},
                                                   {docfixture::Node(u"_1", true, {}, object)})}))
    return 0;
  VesselHandle src = Open(source, false), out = Open(output, true);
  if (src != VESSEL_NONE && out != VESSEL_NONE) {
    docconv::CShapeReader reader;
    std::u16string name;
    uint8_t clsid[16];
    uint16_t icon = 0;
    // The order matters: object information is asked for after the tables have loaded, and clsid
    // has no initial value, so it is read only once both calls have succeeded.
    if (reader.LoadDrawingTables(src) >= 0 && reader.ReadObjectInfo(1, &name, clsid, &icon) >= 0) {
      // The class id is only looked up, never instantiated.
      GUID guid;
      // Copied rather than cast, as a plain byte array need not have a GUID's alignment.
      std::memcpy(&guid, clsid, sizeof guid);
      LPOLESTR progId = nullptr;
      // A ProgID string belongs to the caller and goes back through CoTaskMemFree.
      if (ProgIDFromCLSID(guid, &progId) >= 0 && progId) CoTaskMemFree(progId);
      docconv::CEmbeddedObjects items;
      const uint8_t header[16] = {8};
      if (items.SetObjectItem(1, "wmf", 3, 3, header, name.c_str(), false) >= 0) items.Write(out, src);
    }
    // Reached after a failed load or a failed object read as well, so partly loaded tables are
    // released too.
    reader.FreeDrawingTables();
  }
  // Both storages are closed before their files are unlinked, and the next input starts with
  // neither name in place.
  if (out != VESSEL_NONE) VesselReleaseStorage(out);
  if (src != VESSEL_NONE) VesselReleaseStorage(src);
  unlink(source.c_str());
  unlink(output.c_str());
  return 0;
}
