// bench_mailtext parse FILE... | buffer FILE: parses each message with the mail text object and
// reads what a mail reader reads (subject, addresses, display text, attachments), or writes the
// decoded text of one message; prints the bytes read and the seconds taken.
#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "mailwire/dataope.h"
#include "mailwire/mailtext.h"

namespace {

double Seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool ReadWhole(const char* path, std::string& out) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  out.clear();
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
  std::fclose(f);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (std::strcmp(argv[1], "parse") != 0 && std::strcmp(argv[1], "buffer") != 0)) {
    std::fputs("usage: bench_mailtext parse FILE... | buffer FILE\n", stderr);
    return 2;
  }
  bool buffer = std::strcmp(argv[1], "buffer") == 0;
  double total = 0, bytes = 0;
  long sink = 0;
  std::string raw;
  for (int i = 2; i < argc; ++i) {
    if (!ReadWhole(argv[i], raw)) {
      std::fprintf(stderr, "bench_mailtext: %s cannot be read\n", argv[i]);
      return 1;
    }
    CString text;
    CDataOpe::NormalizeCrLf(text, CString(std::string_view(raw)));
    double a = Seconds();
    CMailText mail;
    mail.ParseMailText(text);
    if (buffer) {
      sink += mail.GetBufferD().GetLength();
    } else {
      sink += mail.GetSubjectD().GetLength() + mail.GetToCountD();
      CString body, type;
      mail.GetDisplayTextD(&body, &type);
      CStringPtrArray contents;
      mail.GetAttachFileD(nullptr, nullptr, nullptr, nullptr, &contents, nullptr);
      sink += body.GetLength() + contents.GetSize();
    }
    total += Seconds() - a;
    bytes += static_cast<double>(raw.size());
  }
  std::printf("bytes %.0f seconds %.6f MB/s %.3f (check %ld)\n", bytes, total, bytes / 1e6 / total, sink);
  return 0;
}
