// Printer DCs on cairo's PDF surface. The page's surface holds everything but text; at EndPage
// its drawn pixels (white is paper, left out) become the page's picture and the recorded
// characters are shown over it through cairo in the FreeType faces the surface's text uses.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "gdi/printer.h"
#include "objects.h"
#include "win32/path.h"

namespace pel::gdi {

// Builds each printed page in two layers and writes the result as a PDF file. A job is attached to
// an ordinary memory DC, so drawing lands in that DC's bitmap while PrintGlyph queues characters
// in the job. StartDocA opens the PDF, StartPage resets both layers, EndPage merges them into one
// PDF page and EndDoc closes the file. The inDoc and inPage flags enforce that order, and calls
// made out of turn return SP_ERROR. Positions stay in device units until EndPage scales them to
// points.
struct PrintJob {
  PrinterSetup setup;
  int paperW = 0, paperH = 0;  // device units
  int offX = 0, offY = 0;
  int width = 0, height = 0;   // the printable area: the surface
  bool inDoc = false, inPage = false;
  std::string path;
  cairo_surface_t* pdf = nullptr;
  ABORTPROC abort = nullptr;
  int pages = 0;
  std::vector<PrintedGlyph> glyphs;

  // A job destroyed between StartDocA and EndDoc deletes its half-written file. After EndDoc pdf
  // is null, so a finished file stays.
  ~PrintJob() { Discard(); }
  // Drops the document: what was spooled is not kept.
  void Discard() {
    if (pdf) {
      // Finishing makes cairo write out and close its output, so it comes before the file is
      // removed.
      cairo_surface_finish(pdf);
      cairo_surface_destroy(pdf);
      pdf = nullptr;
      std::remove(path.c_str());
    }
    inDoc = inPage = false;
    glyphs.clear();
  }
};

namespace {

// An inch is 25.4 mm, so this is mm * dpi / 25.4 in integers, with 127 (half of 254) added to
// round to nearest. For 210 mm at 300 dpi, 630127 / 254 gives 2480.
int MmToDevice(int mm, int dpi) { return static_cast<int>((int64_t(mm) * dpi * 10 + 127) / 254); }

// Null for a null or unknown handle and also for a DC without a print job, so callers need just
// one check.
std::shared_ptr<DC> PrinterOf(HDC hdc) {
  auto dc = hdc ? FindDC(hdc) : nullptr;
  return dc && dc->print ? dc : nullptr;
}

// cairo faces over FreeType faces of their own, one per file and style (cairo keeps a face's
// synthesis with it), alive for the process as cairo may hold them.
cairo_font_face_t* CairoFace(const std::string& file, bool bold, bool italic) {
  static std::mutex lock;
  static FT_Library library = nullptr;
  static std::map<std::tuple<std::string, bool, bool>, cairo_font_face_t*> faces;
  // Guards both the library handle and the map. Failures return before the emplace, so they are
  // not cached and the next call tries again.
  std::lock_guard<std::mutex> guard(lock);
  auto key = std::make_tuple(file, bold, italic);
  if (auto it = faces.find(key); it != faces.end()) return it->second;
  if (!library && FT_Init_FreeType(&library) != 0) return nullptr;
  FT_Face ft = nullptr;
  if (FT_New_Face(library, file.c_str(), 0, &ft) != 0) return nullptr;
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft, 0);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
    // The cairo face refers to the FreeType face, so it is released first.
    cairo_font_face_destroy(face);
    FT_Done_Face(ft);
    return nullptr;
  }
  // Synthesis is a property of the cairo face itself. Without bold and italic in the key, setting
  // it here would also change plain text from the same file.
  unsigned synth = (bold ? CAIRO_FT_SYNTHESIZE_BOLD : 0) | (italic ? CAIRO_FT_SYNTHESIZE_OBLIQUE : 0);
  if (synth) cairo_ft_font_face_set_synthesize(face, synth);
  faces.emplace(key, face);
  return face;
}

// Appends to `out` without clearing it, which lets DrawGlyphs measure each character's bytes by
// the growth. U+3042 becomes E3 81 82.
void Utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (c >> 18)));
    out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

// The page's picture: the surface's pixels with white left out.
void DrawSurface(cairo_t* cr, const Bitmap& b, const PrintJob& job) {
  bool any = false;
  const size_t n = size_t(b.width) * b.height;
  // A page with text alone gets no image at all. The mask ignores the top byte, which carries no
  // colour here.
  for (size_t i = 0; i < n && !any; ++i) any = (b.pixels[i] & 0xFFFFFF) != 0xFFFFFF;
  if (!any) return;
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b.width, b.height);
  if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(img);
    return;
  }
  // cairo requires a flush before its pixels are touched directly, and mark_dirty afterwards so
  // that it notices the change.
  cairo_surface_flush(img);
  unsigned char* data = cairo_image_surface_get_data(img);
  const int stride = cairo_image_surface_get_stride(img);
  for (int y = 0; y < b.height; ++y) {
    // The stride is in bytes and may exceed width * 4, so the row address is computed on the byte
    // pointer.
    auto* row = reinterpret_cast<uint32_t*>(data + ptrdiff_t(y) * stride);
    for (int x = 0; x < b.width; ++x) {
      const uint32_t p = b.pixels[size_t(y) * b.width + x] & 0xFFFFFF;
      // ARGB32 is premultiplied: with alpha 255 the colour goes in unchanged, and a transparent
      // pixel must be all zero. 0x0000FF becomes 0xFF0000FF, white becomes 0.
      row[x] = p == 0xFFFFFF ? 0 : 0xFF000000u | p;
    }
  }
  cairo_surface_mark_dirty(img);
  cairo_save(cr);
  // The bitmap covers just the printable area, so it is shifted by the margins to its place on the
  // paper.
  cairo_translate(cr, job.offX, job.offY);
  cairo_set_source_surface(cr, img, 0, 0);
  // Smoothing would blend drawn pixels with their transparent neighbours and blur the edges.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(img);
}

// Runs of one face, size and colour, each character its own cluster so that the PDF maps every
// glyph back to its character.
void DrawGlyphs(cairo_t* cr, const std::vector<PrintedGlyph>& glyphs, const PrintJob& job) {
  // Only neighbours are joined, which keeps the drawing order: red, red, blue, red makes three
  // runs. The index moves on to `j` even when the face cannot be loaded, so that run is skipped
  // and the rest still print.
  for (size_t i = 0; i < glyphs.size();) {
    const PrintedGlyph& g = glyphs[i];
    size_t j = i + 1;
    while (j < glyphs.size() && glyphs[j].file == g.file && glyphs[j].em == g.em && glyphs[j].bold == g.bold &&
           glyphs[j].italic == g.italic && glyphs[j].colour == g.colour && glyphs[j].escapement == g.escapement)
      ++j;
    cairo_font_face_t* face = CairoFace(g.file, g.bold, g.italic);
    if (face) {
      cairo_set_font_face(cr, face);
      cairo_matrix_t m;
      // The em is in device units, because EndPage has already scaled the context. An escapement
      // of 450 tenths of a degree turns the matrix by -45 degrees.
      cairo_matrix_init_scale(&m, g.em, g.em);
      // The page's y runs down: counter-clockwise is a negative angle.
      if (g.escapement) cairo_matrix_rotate(&m, -g.escapement * 3.14159265358979323846 / 1800);
      cairo_set_font_matrix(cr, &m);
      cairo_set_source_rgb(cr, GetRValue(g.colour) / 255.0, GetGValue(g.colour) / 255.0, GetBValue(g.colour) / 255.0);
      std::vector<cairo_glyph_t> shown;
      std::vector<cairo_text_cluster_t> clusters;
      std::string text;
      for (size_t k = i; k < j; ++k) {
        const size_t before = text.size();
        Utf8(glyphs[k].code, text);
        // DrawSurface's translation was undone by its restore, so the margins are added here
        // again.
        shown.push_back(cairo_glyph_t{glyphs[k].index, double(glyphs[k].x + job.offX), double(glyphs[k].y + job.offY)});
        // Byte count and glyph count: 'A' gives {1, 1}, U+3042 gives {3, 1}. Together the clusters
        // must cover the whole text and every glyph, or cairo reports an error.
        clusters.push_back(cairo_text_cluster_t{int(text.size() - before), 1});
      }
      cairo_show_text_glyphs(cr, text.data(), int(text.size()), shown.data(), int(shown.size()), clusters.data(),
                             int(clusters.size()), cairo_text_cluster_flags_t(0));
    }
    i = j;
  }
}

}  // namespace

// Characters drawn outside StartPage and EndPage are dropped.
void PrintGlyph(DC& dc, const PrintedGlyph& g) {
  if (dc.print && dc.print->inPage) dc.print->glyphs.push_back(g);
}

// The DC must have a print job; it is dereferenced unchecked.
int PrinterCaps(const DC& dc, int index) {
  const PrintJob& j = *dc.print;
  switch (index) {
    case TECHNOLOGY: return DT_RASPRINTER;
    case BITSPIXEL: return 32;
    case LOGPIXELSX:
    case LOGPIXELSY: return j.setup.dpi;
    case HORZRES: return j.width;
    case VERTRES: return j.height;
    // Millimetres, rounded down: 2480 units at 300 dpi give 629920 / 3000 = 209.
    case HORZSIZE: return static_cast<int>(int64_t(j.width) * 254 / (int64_t(j.setup.dpi) * 10));
    case VERTSIZE: return static_cast<int>(int64_t(j.height) * 254 / (int64_t(j.setup.dpi) * 10));
    case PHYSICALWIDTH: return j.paperW;
    case PHYSICALHEIGHT: return j.paperH;
    case PHYSICALOFFSETX: return j.offX;
    case PHYSICALOFFSETY: return j.offY;
    case NUMCOLORS: return -1;
    default: return 0;
  }
}

HDC CreatePrinterDC(const PrinterSetup& setup) {
  if (setup.output.empty() || setup.dpi < 30 || setup.dpi > 1200) return nullptr;
  auto paperOk = [](int mm) { return mm >= 20 && mm <= 2000; };
  // The margins must leave more than 10 mm in each direction. On 210 mm paper an offset of 99
  // passes (198 < 200) and 100 is refused.
  if (!paperOk(setup.paperWidthMm) || !paperOk(setup.paperHeightMm) || setup.offsetXMm < 0 || setup.offsetYMm < 0 ||
      setup.offsetXMm * 2 >= setup.paperWidthMm - 10 || setup.offsetYMm * 2 >= setup.paperHeightMm - 10)
    return nullptr;
  auto job = std::make_shared<PrintJob>();
  job->setup = setup;
  job->paperW = MmToDevice(setup.paperWidthMm, setup.dpi);
  job->paperH = MmToDevice(setup.paperHeightMm, setup.dpi);
  job->offX = MmToDevice(setup.offsetXMm, setup.dpi);
  job->offY = MmToDevice(setup.offsetYMm, setup.dpi);
  // The offset is taken off both sides, so the margins are symmetrical.
  job->width = job->paperW - 2 * job->offX;
  job->height = job->paperH - 2 * job->offY;
  HDC hdc = CreateCompatibleDC(nullptr);
  HBITMAP surface = CreateBitmap(job->width, job->height, 1, 32, nullptr);
  // Either creation may have failed alone, so whichever object exists is released.
  if (!hdc || !surface) {
    if (surface) DeleteObject(surface);
    if (hdc) DeleteDC(hdc);
    return nullptr;
  }
  SelectObject(hdc, surface);
  DeleteObject(surface);  // the DC holds it
  // From here on PrinterOf recognises the DC as a printer.
  FindDC(hdc)->print = job;
  return hdc;
}

bool IsPrinterDC(HDC dc) { return PrinterOf(dc) != nullptr; }

int PrintedPages(HDC hdc) {
  auto dc = PrinterOf(hdc);
  return dc ? dc->print->pages : 0;
}

}  // namespace pel::gdi

using namespace pel::gdi;

int StartDocA(HDC hdc, const DOCINFOA* info) {
  auto dc = PrinterOf(hdc);
  if (!dc || !info || dc->print->inDoc) return SP_ERROR;
  PrintJob& j = *dc->print;
  // Outputs are named in the system's form, as every path of a program is.
  auto native = pel::win32::ToLinuxPath(info->lpszOutput && *info->lpszOutput ? info->lpszOutput : j.setup.output);
  if (!native) return SP_ERROR;
  // Kept in the job because Discard and EndDoc need it to remove the file.
  j.path = *native;
  const double points = 72.0 / j.setup.dpi;
  // The PDF page is the full paper, not the printable area, in points of 1/72 inch: 2480 units at
  // 300 dpi are 595.2.
  j.pdf = cairo_pdf_surface_create(j.path.c_str(), j.paperW * points, j.paperH * points);
  if (cairo_surface_status(j.pdf) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(j.pdf);
    j.pdf = nullptr;
    return SP_ERROR;
  }
  if (info->lpszDocName) cairo_pdf_surface_set_metadata(j.pdf, CAIRO_PDF_METADATA_TITLE, info->lpszDocName);
  // Set after the surface has proved good, so a failed start leaves the job ready for another try.
  j.inDoc = true;
  j.pages = 0;
  static int jobs = 0;
  return ++jobs;
}

int StartPage(HDC hdc) {
  auto dc = PrinterOf(hdc);
  if (!dc || !dc->print->inDoc || dc->print->inPage) return SP_ERROR;
  Bitmap& b = *dc->bitmap;
  // Otherwise the previous page's drawing would be printed again.
  std::fill(b.pixels, b.pixels + size_t(b.width) * b.height, 0xFFFFFFu);
  dc->print->glyphs.clear();
  dc->print->inPage = true;
  return 1;
}

int EndPage(HDC hdc) {
  auto dc = PrinterOf(hdc);
  if (!dc || !dc->print->inPage) return SP_ERROR;
  PrintJob& j = *dc->print;
  cairo_t* cr = cairo_create(j.pdf);
  // Both layers can now use device units: at 300 dpi, 300 units become 72 points.
  cairo_scale(cr, 72.0 / j.setup.dpi, 72.0 / j.setup.dpi);
  DrawSurface(cr, *dc->bitmap, j);
  DrawGlyphs(cr, j.glyphs, j);
  cairo_show_page(cr);
  // A cairo context keeps its first error, so one check after show_page covers both layers. It
  // must come before the destroy.
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  // The page is closed before the result is looked at, so a failed page does not block the next
  // StartPage.
  j.glyphs.clear();
  j.inPage = false;
  if (!ok) return SP_ERROR;
  ++j.pages;
  // As the spooler does: the application's abort procedure may end the document here.
  if (j.abort && !j.abort(hdc, 0)) {
    // This also ends the document, so a later EndDoc returns SP_ERROR.
    j.Discard();
    return SP_APPABORT;
  }
  return 1;
}

int EndDoc(HDC hdc) {
  auto dc = PrinterOf(hdc);
  if (!dc || !dc->print->inDoc) return SP_ERROR;
  PrintJob& j = *dc->print;
  if (j.inPage) EndPage(hdc);
  cairo_surface_finish(j.pdf);
  // Finishing writes the remaining output and can fail, so the status is read after it and before
  // the reference is given up.
  const bool ok = cairo_surface_status(j.pdf) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(j.pdf);
  j.pdf = nullptr;
  j.inDoc = false;
  if (!ok) {
    std::remove(j.path.c_str());
    return SP_ERROR;
  }
  return 1;
}

int AbortDoc(HDC hdc) {
  auto dc = PrinterOf(hdc);
  if (!dc || !dc->print->inDoc) return SP_ERROR;
  dc->print->Discard();
  return 1;
}

// Works before StartDocA too. The procedure stays set across documents, and null turns it off.
int SetAbortProc(HDC hdc, ABORTPROC proc) {
  auto dc = PrinterOf(hdc);
  if (!dc) return SP_ERROR;
  dc->print->abort = proc;
  return 1;
}

int pel::gdi::PrinterEscape(HDC hdc, int escape, int inSize, LPCSTR in, LPVOID out) {
  auto dc = PrinterOf(hdc);
  if (!dc) return 0;
  const PrintJob& j = *dc->print;
  switch (escape) {
    case QUERYESCSUPPORT: {
      if (!in || inSize < int(sizeof(int))) return 0;
      int asked = 0;
      // Copied because the caller's bytes need not be aligned for an int.
      std::memcpy(&asked, in, sizeof asked);
      return asked == GETPHYSPAGESIZE || asked == GETPRINTINGOFFSET || asked == QUERYESCSUPPORT;
    }
    case GETPHYSPAGESIZE:
    case GETPRINTINGOFFSET: {
      if (!out) return 0;
      // `out` must have room for a POINT.
      POINT p = escape == GETPHYSPAGESIZE ? POINT{j.paperW, j.paperH} : POINT{j.offX, j.offY};
      std::memcpy(out, &p, sizeof p);
      return 1;
    }
    default:
      return 0;
  }
}

COLORREF GetNearestColor(HDC hdc, COLORREF color) {
  if (!FindDC(hdc)) return CLR_INVALID;
  // No palette is consulted; just the top byte is cleared, so 0x02123456 becomes 0x00123456.
  return color & 0x00FFFFFF;
}
