// Fuzz target: the rewrite of an arbitrary data.txt, the start of the export read
// first as the conversion reads it.
#include <cstddef>
#include <cstdint>

#include "base/call_stack.h"
#include "convert/data_file_rewrite.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tav;
  using namespace tav::fuzz;
  FuzzRun run;
  run.write("data.txt", bytesOf(data, size));
  run([&run] {
    CallFrame proc("TAVRIN");
    rewriteDataFile(proc);
    // Every piece has its tabs replaced and its bytes 254 and 255 dropped, whatever the
    // export's encoding and wherever its pieces are cut.
    const std::string out = run.read("data2.txt");
    if (out.find_first_of(std::string_view("\t\xFE\xFF", 3)) != std::string::npos) {
      finding("data2.txt keeps a tab or a byte 254 or 255");
    }
  });
  return 0;
}
