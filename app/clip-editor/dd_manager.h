#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sonvelle {

// Paths inside the app's Documents folder, and named folders made there on demand ("Filters",
// "AIEffectResources").
class DDManager {
public:
  static std::string documentsPath();
  static std::string pathInDocuments(std::string_view name);
  static bool fileExists(std::string_view path);
  // Ensures Documents/<name> exists and answers its path, also when it could not be made (the
  // error is logged; whoever writes there next fails on its own).
  static std::string createDirectoryAtPath(std::string_view name);
  // The base address with the component appended, as absolute text; nothing for no address.
  static std::optional<std::string> appendPath(std::string_view base, std::string_view component);
};

}  // namespace sonvelle
