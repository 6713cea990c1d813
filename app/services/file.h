#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sonvelle {

// One file location with whole-file reading and writing; keeps no content or handle.
class File {
public:
  explicit File(std::string url);  // a file: URL or a plain path
  static std::shared_ptr<File> initWithUrl(std::string url) { return std::make_shared<File>(std::move(url)); }

  const std::string& url() const { return url_; }
  void setUrl(std::string url) { url_ = std::move(url); }
  const std::string& URL() const { return url_; }
  std::string path() const;

  // The whole content; nullopt when the file cannot be read.
  std::optional<std::vector<uint8_t>> read() const;
  // Atomically (temporary file, then rename); replaces any old file.
  bool writeFrom(const std::vector<uint8_t>& data) const;
  bool writeFrom(const File& source, unsigned long bufferSize) const;
  bool excludeFromBackup(bool exclude) const;
  bool exist() const;
  // false when nothing is there; a folder goes with its content.
  bool deleteFile() const;

private:
  std::string url_;
};

}  // namespace sonvelle
