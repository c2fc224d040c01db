// The process-wide settings record.
#include "base/settings.h"

#include <memory>

namespace tav {
namespace {

std::unique_ptr<Settings>& slot() {
  static std::unique_ptr<Settings> s;
  return s;
}

}  // namespace

Settings& settings() {
  if (!slot()) settingsInit();
  return *slot();
}

void settingsInit() { slot() = std::make_unique<Settings>(); }

void settingsRelease() { slot().reset(); }

}  // namespace tav
