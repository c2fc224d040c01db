// The fuzz targets' shared run: fresh records and hooks for each input.
#include "fuzz/harness.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/error.h"
#include "base/file_io_memory_testing.h"
#include "base/test_layer_files.h"
#include "console/err_stream_testing.h"
#include "console/error_report.h"
#include "console/keyboard_testing.h"
#include "table/dbf_area_testing.h"
#include "table/table_state.h"

namespace tav::fuzz {
namespace {

DbfDate fixedDate() { return DbfDate{2024, 5, 17}; }

[[noreturn]] void unrecoverable(int code, std::string_view text) {
  finding("unrecoverable error " + std::to_string(code) + ": " + std::string(text));
}

}  // namespace

void finding(std::string_view what) {
  std::fprintf(stderr, "\n== fuzz finding: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

FuzzRun::FuzzRun() {
  tableStateStart();
  // Reproducing an input, TAVRIN_FUZZ_VERBOSE=1 shows each error as it is launched.
  static const bool verbose = std::getenv("TAVRIN_FUZZ_VERBOSE") != nullptr;
  ERRORBLOCK([this](ErrorRecord& rec) -> Value {
    if (verbose) std::fprintf(stderr, "error: %s (os %d)\n", ERRORMESSAGE(rec).c_str(), rec.osCode);
    if (failOnError_) finding(ERRORMESSAGE(rec));
    // The answers a user can give in the alert, less Retry: the default handler's own
    // silent answer to a zero divisor, Default where offered, Quit otherwise.
    if (rec.genCode == kGenZeroDivisor && rec.canSubstitute()) return Value(0);
    if (rec.canDefault()) return Value(false);
    throw RunEnd{};
  });
  errSetFatal(unrecoverable);
  errStreamSetSink([](std::string_view) {});
  keySetSource([](int) { return 0; });
  dbfSetDateSource(fixedDate);
}

FuzzRun::~FuzzRun() {
  tableStateEnd();
  fsMemoryReset();
}

void FuzzRun::write(std::string_view name, std::string_view bytes) const {
  if (!layerWriteFile(name, bytes)) finding("cannot write an input file");
}

std::string FuzzRun::read(std::string_view name) const { return layerReadFile(name).value_or(""); }

void FuzzRun::operator()(const std::function<void()>& body) const {
  try {
    body();
  } catch (const RunEnd&) {
  }
}

}  // namespace tav::fuzz

// AddressSanitizer keeps freed memory out of use for a while, to catch late uses. With
// its default of 256 MB nearly every allocation of an input lands on pages never touched
// before, and the page faults cost about a third of a run; 16 MB is still
// many times what one input frees.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
