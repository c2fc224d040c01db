// Test helpers of the records layer: a record made from tab-delimited values.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "records/record.h"

namespace tav {

using RecordFields = std::vector<std::pair<std::string, std::string>>;

// A record holding each (tag, value) pair as a tab-delimited value, in order.
inline Record recordOf(const RecordFields& fields) {
  Record r;
  for (const auto& [tag, value] : fields) r.addTabValue(tag, value);
  return r;
}

}  // namespace tav
