// Benchmark: the per-piece text work of the export rewrite over an export of N megabytes
// (argument, default 200), 300-byte pieces, each through the five replacements.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/text.h"

int main(int argc, char** argv) {
  using namespace tav;
  const long megabytes = argc > 1 ? std::atol(argv[1]) : 200;
  constexpr std::size_t kPiece = 300;
  // A record line of the export: tab-separated columns, a byte 255 inside, CR LF end.
  std::string line = "J\tSmith, J; Doe, A\tA title of some length\tJ. Of Things\t12\t3\x01\xff\r\n";
  std::string source;
  while (source.size() < 64 * 1024) source += line;
  const long pieces = megabytes * 1024 * 1024 / static_cast<long>(kPiece);

  const Value ff(std::string(1, '\xff'));
  const Value fe(std::string(1, '\xfe'));
  const Value tab("\t");
  const Value quoted("\",\"");
  const Value lf("\n");
  const Value crlf("\r\n");
  const Value crcr("\r\r");
  const Value cr("\r");
  std::size_t out = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < pieces; ++i) {
    Value buf = SPACE(static_cast<int>(kPiece));
    const std::size_t at = (static_cast<std::size_t>(i) * kPiece) % (source.size() - kPiece);
    buf.text().replace(0, kPiece, source, at, kPiece);  // stands for the read
    buf = STRTRAN(std::move(buf), ff, "");
    buf = STRTRAN(std::move(buf), fe, "");
    buf = STRTRAN(std::move(buf), tab, quoted);
    buf = STRTRAN(std::move(buf), lf, crlf);
    buf = STRTRAN(std::move(buf), crcr, cr);
    out += static_cast<std::size_t>(LEN(TRIM(buf)).integer());
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double mb = static_cast<double>(pieces) * kPiece / (1024.0 * 1024.0);
  std::printf("pieces %ld  input %.1f MB  output %zu bytes\n", pieces, mb, out);
  std::printf("time %.3f s  %.1f MB/s  %.0f ns per piece\n", seconds, mb / seconds,
              seconds * 1e9 / static_cast<double>(pieces));
  return 0;
}
