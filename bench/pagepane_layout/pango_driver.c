/* bench_pagepane_layout_pango FILE WIDTH_PT... : the UTF-8 text of FILE laid out by pango at each
 * width (points), then 10,000 random pango_layout_xy_to_index calls on the last layout. Prints
 * the same lines as bench_pagepane_layout. */
#include <pango/pangocairo.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: bench_pagepane_layout_pango FILE WIDTH_PT...\n");
    return 2;
  }
  gchar* text = NULL;
  gsize length = 0;
  if (!g_file_get_contents(argv[1], &text, &length, NULL)) return 2;
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoContext* ctx = pango_font_map_create_context(map);
  PangoLayout* layout = pango_layout_new(ctx);
  PangoFontDescription* font = pango_font_description_from_string("IPAGothic 10");
  pango_layout_set_font_description(layout, font);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_text(layout, text, (int)length);
  int width = 0, height = 0;
  for (int i = 2; i < argc; ++i) {
    width = atoi(argv[i]);
    /* Pango counts in units of 1/PANGO_SCALE, so 400 becomes 409600. A changed width drops the
       lines already computed; the same width twice running leaves nothing to lay out the second
       time. */
    pango_layout_set_width(layout, width * PANGO_SCALE);
    /* Pango breaks lines lazily: asking for the line count is what runs the layout, so that call
       is the one timed. */
    double t0 = now();
    int lines = pango_layout_get_line_count(layout);
    double t1 = now();
    pango_layout_get_size(layout, NULL, &height);
    printf("layout width %d lines %d seconds %.4f\n", width, lines, t1 - t0);
    fflush(stdout);
  }
  srand(7);
  int found = 0;
  double t0 = now();
  for (int i = 0; i < 10000; ++i) {
    int index = 0, trailing = 0;
    /* Widened first, since rand() times the width would overflow int. x runs from 0 to the full
       width, both included. */
    int x = (int)((long long)rand() * width * PANGO_SCALE / RAND_MAX);
    /* The product of two draws can reach past RAND_MAX; the remainder keeps y below the height,
       and a height of 0 divides by 1 instead. */
    int y = (int)(((long long)rand() * rand()) % (height > 0 ? height : 1));
    /* Adds 1 for a point inside the text and 0 for one outside. */
    found += pango_layout_xy_to_index(layout, x, y, &index, &trailing);
  }
  printf("hits 10000 found %d seconds %.4f\n", found, now() - t0);
  g_object_unref(layout);
  g_object_unref(ctx);
  pango_font_description_free(font);
  g_free(text);
  return 0;
}
