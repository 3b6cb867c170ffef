/* GtkTextView on the same measures as bench_editengine, printing "name milliseconds" lines:
   the buffer is set (or typed into) and the main loop run until the view has laid out
   everything, as the engine does synchronously. The typing measures run once (they take
   long). Exits 2 without a display. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec * 1e-6;
}

static void Pump(void) {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

/* `chars` characters of the repeated sentence, with a newline after every `paragraph`
   characters (0: none). Both sentences are characters of one UTF-16 unit each. */
static char* Make(int japanese, int chars, int paragraph) {
  const char* ascii = "The quick brown fox jumps over the lazy dog. ";
  const char* jp = u8"日本語の文章を折り返して表示する速さを測ります。";
  const char* s = japanese ? jp : ascii;
  GString* out = g_string_new(NULL);
  const char* p = s;
  for (int n = 0, run = 0; n < chars; ++n) {
    const char* next = g_utf8_next_char(p);
    g_string_append_len(out, p, next - p);
    p = *next ? next : s;
    if (paragraph && ++run == paragraph && n + 1 < chars) {
      g_string_append_c(out, '\n');
      run = 0;
    }
  }
  return g_string_free(out, FALSE);
}

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 2;
  GtkWidget* window = gtk_offscreen_window_new();
  GtkWidget* scroll = gtk_scrolled_window_new(NULL, NULL);
  GtkWidget* view = gtk_text_view_new();
  PangoFontDescription* font = pango_font_description_from_string("IPAPGothic 9");
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_widget_override_font(view, font);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_container_add(GTK_CONTAINER(scroll), view);
  gtk_container_add(GTK_CONTAINER(window), scroll);
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
  gtk_widget_show_all(window);
  Pump();
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  const char* modes[] = {"single", "multi", "wrap"};
  for (int jp = 0; jp < 2; ++jp)
    for (int m = 0; m < 3; ++m) {
      char* text = Make(jp, 64000, m == 0 ? 0 : 300);
      gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), m == 2 ? GTK_WRAP_CHAR : GTK_WRAP_NONE);
      double best = 1e30;
      for (int round = 0; round < 3; ++round) {
        gtk_text_buffer_set_text(buffer, "", 0);
        Pump();
        double a = Now();
        gtk_text_buffer_set_text(buffer, text, -1);
        Pump();
        double t = Now() - a;
        if (t < best) best = t;
      }
      printf("settext-%s-%s %.3f\n", jp ? "japanese" : "ascii", modes[m], best);
      fflush(stdout);
      g_free(text);
    }
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_CHAR);
  const int paragraphs[] = {0, 300};
  for (int k = 0; k < 2; ++k) {
    char* text = Make(0, 60000, paragraphs[k]);
    double best = 1e30;
    for (int round = 0; round < 1; ++round) {
      gtk_text_buffer_set_text(buffer, text, -1);
      Pump();
      GtkTextIter start;
      gtk_text_buffer_get_start_iter(buffer, &start);
      gtk_text_buffer_place_cursor(buffer, &start);
      double a = Now();
      for (int i = 0; i < 1000; ++i) {
        gtk_text_buffer_insert_at_cursor(buffer, "x", 1);
        Pump();
      }
      double t = Now() - a;
      if (t < best) best = t;
    }
    printf("type1000-%s %.3f\n", paragraphs[k] ? "paragraphs" : "one-paragraph", best);
    fflush(stdout);
    g_free(text);
  }
  pango_font_description_free(font);
  gtk_widget_destroy(window);
  return 0;
}
