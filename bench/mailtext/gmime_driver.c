/* The peer of bench_mailtext: each message parsed by GMime, its subject and To list read, and
 * every leaf part's content decoded, as a mail reader would. Prints bytes and seconds. */
#include <gmime/gmime.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

static double Seconds(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static long sink;

static void Leaf(GMimeObject* parent, GMimeObject* part, gpointer data) {
  (void)parent;
  (void)data;
  if (!GMIME_IS_PART(part)) return;
  GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
  if (!content) return;
  GMimeStream* out = g_mime_stream_mem_new();
  g_mime_data_wrapper_write_to_stream(content, out);
  sink += (long)g_mime_stream_length(out);
  g_object_unref(out);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fputs("usage: bench_mailtext_gmime FILE...\n", stderr);
    return 2;
  }
  g_mime_init();
  double total = 0, bytes = 0;
  for (int i = 1; i < argc; ++i) {
    GError* error = NULL;
    gchar* raw = NULL;
    gsize length = 0;
    if (!g_file_get_contents(argv[i], &raw, &length, &error)) {
      fprintf(stderr, "bench_mailtext_gmime: %s cannot be read\n", argv[i]);
      return 1;
    }
    double a = Seconds();
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(raw, length);
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, NULL);
    if (message) {
      const char* subject = g_mime_message_get_subject(message);
      sink += subject ? (long)strlen(subject) : 0;
      InternetAddressList* to = g_mime_message_get_to(message);
      sink += to ? internet_address_list_length(to) : 0;
      g_mime_message_foreach(message, Leaf, NULL);
      g_object_unref(message);
    }
    g_object_unref(parser);
    g_object_unref(stream);
    total += Seconds() - a;
    bytes += (double)length;
    g_free(raw);
  }
  printf("bytes %.0f seconds %.6f MB/s %.3f (check %ld)\n", bytes, total, bytes / 1e6 / total, sink);
  return 0;
}
