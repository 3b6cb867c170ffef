// The embedded items of a word-processor output: an information entry per placed object
// ("EmbeddingInfo") and one storage per item ("Embedding n" in "EmbedItems") with its picture
// ("Contents") and its presentation (U+0003 "EmbeddedPress"). The streams are little-endian.
// An OLE object's own storage from the source document's "ObjectPool" is copied into its item
// as data; nothing it names is ever started.
#pragma once

#include <cstdint>

#include "arrays.h"
#include "vessel/vessel.h"

namespace docconv {

// What the text conversion knows of an object's frame.
struct EmbedFrame {
  uint32_t valueA, valueB;  // of the frame record: 256 and 2 (frame kind 1) or 1 (kind 3)
  uint32_t width, height;   // as placed
  uint32_t referenceWidth, referenceHeight;  // the object's own size
  uint32_t flag;            // of the frame record
};

// The picture settings of a picture item, in the order they are written.
struct EmbedPictureSettings {
  uint8_t first = 1;
  uint32_t second = 0;
  uint8_t third = 0, fourth = 1, fifth = 0;
  uint32_t sixth = 0;
};

inline constexpr uint32_t kContentsWithoutBytes = 0xFFFFFFFFu;

class CEmbeddedObjects {
 public:
  CEmbeddedObjects() = default;
  CEmbeddedObjects(const CEmbeddedObjects&) = delete;
  CEmbeddedObjects& operator=(const CEmbeddedObjects&) = delete;
  ~CEmbeddedObjects() { FreeAll(); }

  // Registers (or replaces) the entry of frame f; n = f + 1 numbers its item.
  int32_t AddInfo(int32_t frame, const EmbedFrame& values, const char16_t* className, int32_t presentationKind,
                  bool isObject, uint32_t* n);
  // `length` is stored even without bytes (kContentsWithoutBytes: "Contents" without them).
  int32_t SetPictureItem(uint32_t n, const void* bytes, uint32_t length, uint32_t width, uint32_t height,
                         const char* fileName, const char16_t* secondName, const EmbedPictureSettings& settings);
  // Presentation kinds: 2 enhanced metafile, 3 metafile, 7 DIB; `header` is 16 bytes or null.
  int32_t SetObjectItem(uint32_t n, const void* presentation, uint32_t length, int32_t kind, const uint8_t* header,
                        const char16_t* sourceName, bool keepOut);
  // Writes "EmbedItems" into `output` (nothing without entries), copying objects from
  // `source`'s "ObjectPool" where it has one.
  int32_t Write(VesselHandle output, VesselHandle source);
  void FreeAll();

  uint32_t InfoCount() const { return infos_.count; }
  uint32_t ItemCount() const { return items_.count; }

 private:
  struct Info {
    int32_t key;
    uint32_t valueA, valueB, n, hScale, vScale, flags, nameLength;
    char16_t name[1024];
    uint32_t frame, width, height, frameFlag;
  };
  struct Item {
    int32_t key;
    void* picture;
    uint32_t pictureLength, width, height;
    uint8_t fileName[256];  // count byte, then Shift-JIS bytes
    uint8_t secondCount;
    char16_t secondName[255];
    EmbedPictureSettings settings;
    void* presentation;
    uint32_t presentationLength;
    int32_t kind;
    uint8_t header[16];
    char16_t sourceName[32];
    bool keepOut;
  };
  Item Existing(uint32_t n);
  int32_t Store(Item& item);
  int32_t WriteInfo(VesselHandle storage);
  int32_t WriteItem(VesselHandle items, VesselHandle pool, const Item& item);

  CSortedPairArray<Info> infos_;
  CSortedPairArray<Item> items_;
};

}  // namespace docconv
