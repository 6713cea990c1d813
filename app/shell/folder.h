#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/services/file.h"

namespace sonvelle {

// The user folders a Folder can live in.
enum class SearchDirectory { Documents, Library, Caches };

// A named folder inside a user folder, made when missing.
class Folder {
public:
  // An empty name is "untitled folder".
  Folder(const std::string& name, SearchDirectory directory);

  std::string defaultName;
  SearchDirectory searchDirectoryType;
  std::string folderPathUrl;  // the folder's path

  std::string getUserDirectoryPath() const;
  const std::string& path() const { return folderPathUrl; }
  bool exist() const;
  void createFolderIfNotExist();
  // Entries whose name holds `text` in any case, in listing order; empty text: all.
  std::vector<std::shared_ptr<File>> filesSearchBy(const std::string& text) const;
  std::vector<std::shared_ptr<File>> files(const std::vector<std::string>& names) const;
  void deleteAllFiles() const;
  bool fileExistByName(const std::string& name) const;
};

}  // namespace sonvelle
