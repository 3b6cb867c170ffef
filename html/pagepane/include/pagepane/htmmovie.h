// DYNSRC movies: the holder an image element keeps for its movie (the downloaded file, the
// outside AVI player control in the view, its id and state), the module's movie availability,
// and the shared palette helpers of the windowed elements.
#pragma once

#include <memory>

#include "pagepane/api.h"
#include "pagepane/htmmarquee.h"

class CGenTmpFile;
class CHtmImageElement;
class CHtmLink;
class CHtmFileSink;
class IHtmResourceSink;

// The wrapper of the outside AVI player control.
class PAGEPANE_API CAviOcx : public CHtmOleControlWnd {
  DECLARE_DYNAMIC(CAviOcx)
};

// {C1D69533-0852-11CF-96E0-0020AFD806F4}
PAGEPANE_API const CLSID& HtmAviPlayerClsid();

// 1 when movies play, -1 when they do not: decided on first use from the screen (at least 15
// bits per pixel), and -1 for the rest of the module's life once a movie control failed to start.
PAGEPANE_API int HtmMovieAvailability();
PAGEPANE_API void HtmDisableMovies();

class PAGEPANE_API HtmMovieHolder {
 public:
  enum State { kFailed = -1, kNew = 0, kDestroyed = 1, kDataComplete = 2, kControlCreated = 3 };

  // Takes the link's reference; the element owns the holder. The control id is the next one of
  // the module's movie ids (30001 ... 40000, then 30001).
  HtmMovieHolder(CHtmImageElement* element, CHtmLink* link);
  ~HtmMovieHolder();
  HtmMovieHolder(const HtmMovieHolder&) = delete;
  HtmMovieHolder& operator=(const HtmMovieHolder&) = delete;

  // The file the movie is downloaded into, made on first call and kept; null without link or
  // address, or when it cannot be made (the state then fails).
  CGenTmpFile* OpenDataFile();
  // The download ended: on success the window thread is asked to create the control.
  void DataFinished(bool success);
  // The control in the parent (the view): opened on the data file, the element sized from the
  // movie. 1 when a control exists afterwards; 0 when it could not be made (movies are then off
  // for the module) or there is no link.
  int CreateControl(HWND parent);
  void Show();
  void Hide();
  void Move(POINT point, BOOL repaint, SIZE size);
  // A click on the image without link plays the movie again.
  void Replay();
  void DestroyControl();

  int ControlId() const { return m_nControlId; }
  int GetState() const { return m_nState; }
  bool IsShown() const { return m_bShown; }
  CAviOcx* Control() const { return m_pControl; }
  CHtmLink* Link() const { return m_pLink; }
  // What the frame's resource loader writes the movie into: the data file, and at the end the
  // element's data-finished step (a new reference; null without an address).
  IHtmResourceSink* MakeSink();
  // The data file could not be made: the element lets go of the holder on its window thread.
  bool FileFailed() const { return m_bFileFailed; }

 private:
  CAviOcx* m_pControl = nullptr;
  std::unique_ptr<CGenTmpFile> m_pFile;
  CHtmLink* m_pLink;
  CHtmImageElement* m_pElement;
  int m_nControlId;
  int m_nState = kNew;
  bool m_bShown = false;
  CHtmFileSink* m_pSink = nullptr;  // counted; detached when the holder goes
  bool m_bFileFailed = false;
};

// The suffix of a movie's data file from its address: the text after the last ".", kept only
// when it is a plain short word (letters and digits), else "avi".
PAGEPANE_API std::string HtmMovieFileSuffix(const char* url);

// The shared palette of the windowed elements: its mode (built first when not yet decided), its
// selection and realisation in a DC, and its rebuilding when the display's colours change.
PAGEPANE_API int HtmGetSharedPaletteMode();
PAGEPANE_API void HtmRealizePalette(HDC dc, BOOL background);
PAGEPANE_API void HtmRebuildSharedPalette();
