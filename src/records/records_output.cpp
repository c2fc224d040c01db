// Where the complete-records mode writes.
#include "records/records_output.h"

#include "base/owned_file.h"
#include "records/export_writer.h"

namespace tav {

// Tells an earlier output by building the header PlainWriter would write now and comparing it with
// the file's first bytes; a file that cannot be opened is no match.
bool recordsWroteIt(std::string_view name) {
  std::string header;
  PlainWriter().begin(header);
  const OwnedFile file(fsOpen(name, OPEN_READ | SHARE_DENYNONE));
  if (!file.isOpen()) return false;
  std::string start(header.size(), '\0');
  const std::uint32_t n =
      fsRead(file.get(), start.data(), static_cast<std::uint32_t>(start.size()));
  // The count catches a file shorter than the header.
  return n == header.size() && start == header;
}

}  // namespace tav
