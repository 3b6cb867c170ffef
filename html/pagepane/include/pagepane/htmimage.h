// Images of the control: the process-wide image cache (one CHtmImageData per URL, shared by
// every element that shows it through an image reference), the recognition of the format, the
// binding of the decoder libraries by name (gifkit, jpegkit, xbmdecode, loaded from beside the
// program) and the built-in BMP decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "pagepane/api.h"
#include "user/user.h"
#include "win32/owned.h"
#include "win32/thread.h"

// The message that tells a frame window an image it shows became ready.
constexpr UINT kHtmImageReadyMessage = WM_USER + 153;

enum HtmImageFormat : uint16_t {
  kHtmImageUnknown = 0,
  kHtmImageGif = 1,
  kHtmImageJpeg = 2,
  kHtmImageBmp = 3,
  kHtmImageXbm = 4,
};

enum HtmImageState : int32_t {
  kHtmImageLoading = 0,
  kHtmImageDecoded = 2,  // final states have bit 1 set
  kHtmImageFailed = 10,  // bit 3: failed
  kHtmImageKeptFailed = 14,
};

// Stale marks of the flag word: set on every cached image by a reload navigation.
constexpr uint32_t kHtmImageStale = 0x40;
constexpr uint32_t kHtmImageStaleSeen = 0x80;

// The format code of an image: its first bytes decide, then the content type (a prefix,
// without case); 0 when neither does.
PAGEPANE_API uint16_t HtmSniffImageFormat(const char* contentType, const void* data, size_t length);

class CHtmImageData;
class CAccessObject;
class CHtmAnimator;

// Flag bits of an image's flag word for its windows: ready announced (bit 0); bits 8 and 9 a
// frame message is outstanding (kept by the animation).
constexpr uint32_t kHtmImageAnnounced = 0x1;
// A reference's flag: the image's animation counts it as a user.
constexpr uint32_t kHtmReferenceAnimated = 0x100;

// One element's use of an image (fields in order).
struct CHtmImageReference {
  CHtmImageData* image = nullptr;
  uint32_t words[8] = {};
  void* element = nullptr;
  uint32_t flags = 0;  // bit 2: announced to the reference; bit 8: counted by the animation
  uint32_t key = 0;
  uint32_t spare[2] = {};
};

// The leading fields every decoder record shares; the record is a zeroed block of 64 bytes
// (GIF, XBM) or of the conversion record's size (JPEG, BMP).
struct HtmDecoderRecord {
  uint32_t zero;
  uint16_t mode;    // the display's bits per pixel, 0 from 15 on
  uint16_t format;  // HtmImageFormat
  void* context;    // the library's construct result; null for BMP
};

// One frame: a packed DIB in movable global memory and, for a transparent picture, its 1-bit
// mask; both the image's.
struct HtmImageFrame {
  pel::win32::UniqueGlobal dib;
  pel::win32::UniqueGlobal mask;
  uint16_t delay = 0;
};

// How far an image's request has come: bytes received and expected, the milliseconds since it
// started, and the percentage (0 while the total is unknown).
struct HtmLoadProgress {
  uint32_t current = 0, total = 0;
  uint32_t elapsedMs = 0;
  uint32_t percent = 0;
};

class PAGEPANE_API CHtmImageData {
 public:
  explicit CHtmImageData(const char* url);
  ~CHtmImageData();
  CHtmImageData(const CHtmImageData&) = delete;
  CHtmImageData& operator=(const CHtmImageData&) = delete;

  // True when the image did not fail and carries neither stale mark.
  bool IsUsable();
  // True when both sides are known (non-zero).
  bool GetSize(int32_t* width, int32_t* height);
  // True when frame 0 has a picture.
  bool IsReady();
  // Posts WM_USER+153 (0, 0) to the window when the image has data (flag bits 2 or 3) or a
  // picture, so that the frame measures its image elements again.
  void PostIfReady(HWND window);
  // The frame of that index, empty frames made up to it; null past the frame limit.
  HtmImageFrame* GetFrame(int index);

  // Passes bytes to the bound decoder; final: the last of the data. False when decoding failed.
  bool FeedDecoder(const void* data, size_t count, bool final);
  // The GIF part of FeedDecoder: frames are taken as they finish.
  bool FeedGif(const void* data, size_t count, bool final);
  // Frees the frames and forgets the size: a failed image shows as a placeholder, whatever its
  // decoder had already delivered. Under the image lock.
  void DropPicture();
  // Destroys the decoder record through the library's destruct entry and frees the library.
  void DestroyDecoder();

  void AddRef();
  // Drops a reference; the image deletes itself at 0 (returns true then).
  bool Release();
  void ReleaseFromCache();
  void AddUser(CHtmImageReference* reference);
  void RemoveUser(CHtmImageReference* reference);
  size_t UserCount();
  // Bytes of its decoded frames.
  size_t DecodedBytes();

  std::string m_url;
  CRITICAL_SECTION m_lock;
  bool m_removed = false;
  long m_refs = 1;  // the cache's own
  // Keyed by window; a window holds one entry for each element that shows the image.
  std::multimap<uint32_t, CHtmImageReference*> m_users;
  int32_t m_width = 0, m_height = 0;
  bool m_sizeKnown = false;
  int m_currentFrame = 0;
  std::vector<HtmImageFrame> m_frames;
  // Requests the image: through the access manager (with a Referer when one is given), or by
  // taking over an access started elsewhere (its content type alone must name a format). 0
  // when refused; the image is then failed and announced.
  int Request(const char* url, DWORD flags, const char* post, int postLength, CAccessObject* access,
              const char* referer);
  // Makes a page access started elsewhere this image's current one (null: nothing happens). 1.
  int TakeOverAccess(CAccessObject* access);
  // One notification of the image's access (the steps of HtmImageNotifyProc after its check).
  BOOL OnBlock(CAccessObject* access, const char* data, int count);
  // Tells the image's users that it has data or reached its end (flag bit 3): the loader, and
  // every window that shows it (ready or failed). Under the image lock.
  void Announce();
  // The windows of the image's users, each once. Under the image lock.
  std::vector<HWND> Windows();
  // WM_USER+150 (2) to every window, once, then a progress notification of 0.
  void NotifyReady();
  // WM_USER+150 (4) to every window.
  void NotifyFailed();
  // WM_USER+151 with the count to every window; with a single window and no force, only its
  // first three.
  void NotifyProgress(WPARAM count, bool force);
  // An image of more than one frame starts its animation for every user not counted yet. Under
  // the image lock.
  void StartAnimation();
  // A window drew the frame it was sent: the animation may post the next.
  void FrameDrawn();
  // The frames decoded so far.
  int DecodedFrames();
  // The request's progress now (takes the lock).
  HtmLoadProgress Progress();
  // What the frame windows' image messages carry in lParam.
  LPARAM Handle() { return reinterpret_cast<LPARAM>(this); }

  bool m_cancel = false;
  CAccessObject* m_access = nullptr;  // pointer-sized: it is the access handle
  CAccessObject* m_cancelledAccess = nullptr;
  HtmDecoderRecord* m_decoder = nullptr;
  uint16_t m_format = kHtmImageUnknown;
  uint32_t m_expectedSize = 0, m_received = 0;
  int32_t m_state = kHtmImageLoading;
  uint32_t m_flags = 0;
  size_t m_counted = 0;  // memory counted in the cache
  std::vector<uint8_t> m_whole;  // JPEG: its decoder takes the whole file at the end
  std::vector<uint8_t> m_buffer;  // blocks not yet passed to the decoder
  DWORD m_startTick = 0;
  INT_PTR m_loadDate = -1, m_modifiedDate = -1;
  int m_cacheState = 0;
  std::string m_finalUrl, m_contentType;
  DWORD m_loaderSerial = 0;
  HWND m_loaderWindow = nullptr;  // the frame window told when the image reached its end
  int m_progressPosts = 0;
  int m_notifiedFrames = 0;
  CHtmAnimator* m_animator = nullptr;  // the image's; made when an animated image completes
};

// The access manager's notification procedure of images (user1: the image). Ignores calls whose
// image is no live image record; sleeps 10 ms before every block and 100 ms after buffering one.
PAGEPANE_API BOOL CALLBACK HtmImageNotifyProc(CAccessObject* access, const char* data, int count, LPARAM image,
                                             LPARAM);

// Whether the address is an image record that exists now (the user value an access
// notification carries is checked against this registry before it is used).
PAGEPANE_API bool HtmIsLiveImage(const void* image);

// Decoders bound by HtmBindImageDecoder; the record is the image's until DestroyDecoder.
PAGEPANE_API HtmDecoderRecord* HtmBindImageDecoder(CHtmImageData* image, int mode);

// The built-in BMP decoder's call record.
struct HtmDecodeCall {
  const void* data;
  uint32_t count;
  int32_t result;  // 0 more data needed (or nothing new), 1 complete, -2 failed
};
// Feeds one call's bytes; on the final call frame 0 of the image is made. Returns the result.
PAGEPANE_API int32_t HtmDecodeBmp(CHtmImageData* image, HtmDecoderRecord* record, HtmDecodeCall* call, bool final);
// Whether the display draws through the shared palette (then 8 and 24-bit BMPs are dithered
// onto the web cube when they are complete). Off on the layer's true-colour surfaces.
PAGEPANE_API void HtmSetPaletteDisplay(bool on);
PAGEPANE_API bool HtmIsPaletteDisplay();

// The process-wide image cache.
class PAGEPANE_API CHtmImageCache {
 public:
  static CHtmImageCache& Get();
  CHtmImageCache();
  ~CHtmImageCache();
  CHtmImageCache(const CHtmImageCache&) = delete;
  CHtmImageCache& operator=(const CHtmImageCache&) = delete;

  // The image for the URL with the reference among its users: a usable cached one unless reuse
  // is forbidden (no reuse, or a reload), else a new one. Null when memory is short.
  CHtmImageData* GetImage(CHtmImageReference* reference, const char* url, bool noReuse, bool reload, bool* created);
  void MarkStale();
  // Releases the oldest images without users while over a limit; `keep` stays.
  void Trim(CHtmImageData* keep);
  // Counts a decoded image's memory (once).
  void CountMemory(CHtmImageData* image);
  size_t Count();
  size_t MemoryUsed();
  void SetLimits(size_t memoryLimit, size_t countLimit);
  // Empties the cache (every image released from it).
  void Clear();
  // Releases every image without users, last first; an image still shown is marked stale and
  // kept. The number of images left.
  size_t Purge();
  // The animations the windows show stop (their references no longer count as users).
  void StopAnimations(const std::vector<HWND>& windows);
  void GetLimits(size_t* memoryLimit, size_t* countLimit);
  // Releases every image nobody uses; the ones in use are marked stale.
  void ClearUnused();

 private:
  CRITICAL_SECTION m_lock;
  std::vector<CHtmImageData*> m_images;  // oldest first
  size_t m_memoryUsed = 0;
  size_t m_memoryLimit = 8 * 1024 * 1024;
  size_t m_countLimit = 200;
};
