// Writes a one-page PDF with cairo: cairopdf OUT.pdf FONT.ttf LINE... (UTF-8 lines, one below
// the other).
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

int main(int argc, char** argv) {
  // Exit code 2 means missing arguments; 1 means the font or the PDF failed.
  if (argc < 4) return 2;
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[2], 0, &face)) return 1;
  cairo_surface_t* surface = cairo_pdf_surface_create(argv[1], 595, 842);
  // The version has to be set before anything is drawn on the surface.
  cairo_pdf_surface_restrict_to_version(surface, CAIRO_PDF_VERSION_1_4);
  cairo_t* cr = cairo_create(surface);
  cairo_font_face_t* font = cairo_ft_font_face_create_for_ft_face(face, 0);
  cairo_set_font_face(cr, font);
  cairo_set_font_size(cr, 14);
  for (int i = 3; i < argc; ++i) {
    // Baselines in points from the top: the first line at 100, the second at 124.
    cairo_move_to(cr, 72, 100 + 24 * (i - 3));
    cairo_show_text(cr, argv[i]);
  }
  cairo_show_page(cr);
  cairo_destroy(cr);
  // Finishing writes out the rest of the PDF, so the status read next also covers write errors.
  cairo_surface_finish(surface);
  int status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  cairo_font_face_destroy(font);
  return status == CAIRO_STATUS_SUCCESS ? 0 : 1;
}
