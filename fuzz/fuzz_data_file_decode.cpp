// Fuzz target: the data.txt decoder (UTF-16LE and Mac line ends) and the tag line's field
// list. Decoding must not depend on how the export is cut into reads: the input's first
// bytes choose the cuts, the rest is the export, decoded whole and in pieces.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/data_file_decode.h"
#include "fuzz/harness.h"

namespace tav::fuzz {
namespace {

std::string decodeWhole(std::string_view exportBytes) {
  DataFileDecoder decoder;
  std::string out;
  decoder.feed(exportBytes, out);
  decoder.finish(out);
  return out;
}

std::string decodeInPieces(std::string_view exportBytes, const std::vector<std::size_t>& cuts) {
  DataFileDecoder decoder;
  std::string out;
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    const std::size_t n = std::min(cut, exportBytes.size() - at);
    decoder.feed(exportBytes.substr(at, n), out);
    at += n;
  }
  decoder.feed(exportBytes.substr(at), out);
  decoder.finish(out);
  return out;
}

void checkFieldNames(std::string_view decoded) {
  const auto tags = dataFileTagLine(decoded);
  if (!tags) return;
  const std::vector<std::string> names = importFieldNames(*tags);
  if (names.empty()) return;
  if (names.front() != "PT") finding("a field list that does not start with PT");
  if (names.size() > 255) finding("a field list longer than 255 columns");
}

}  // namespace
}  // namespace tav::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<std::size_t> cuts(input.ConsumeIntegralInRange<std::size_t>(0, 8));
  for (std::size_t& cut : cuts) cut = input.ConsumeIntegralInRange<std::size_t>(0, 9);
  const std::string exportBytes = input.ConsumeRemainingBytesAsString();
  const std::string whole = tav::fuzz::decodeWhole(exportBytes);
  if (tav::fuzz::decodeInPieces(exportBytes, cuts) != whole) {
    tav::fuzz::finding("decoding depends on the reads' cuts");
  }
  tav::fuzz::checkFieldNames(whole);
  return 0;
}
