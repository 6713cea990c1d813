#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/error.h"

namespace sonvelle {

class AIEffectViewModel;

// Unpacks effect archives into Documents/AIEffectResources, unless the effect's folder is
// already there. Only the archive's folder of the effect's name is installed, and only whole:
// the archive is unpacked beside the root first, so a damaged, hostile or mis-named archive
// leaves no folder behind.
class ThemeUnzipper {
public:
  using Completion =
      std::function<void(const std::string& path, bool succeeded, const std::optional<core::Error>& error)>;
  // Synchronous: returns once the completion (when given) has been called.
  static void unzip(const AIEffectViewModel& record, const Completion& completion = {});
  // Each record in order; the completion is called once per record.
  static void unzip(const std::vector<std::shared_ptr<AIEffectViewModel>>& records, const Completion& completion = {});
};

}  // namespace sonvelle
