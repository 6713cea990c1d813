#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/photos/photo_library.h"

namespace photos_import {

// What one run does, read from the command line in order.
struct ImportPlan {
  struct Item {
    std::string file;
    std::string cloudURL;  // set: a cloud asset whose original stays at this address
    std::string album;     // "" : no user album
    std::optional<double> creationSeconds;
    bool favorite = false;
    bool trash = false;
    std::vector<photos::EditSegment> edit;
    int copies = 1;
  };
  struct Retitle {
    photos::AssetCollectionSubtype rule;
    std::string title;
    bool add = false;  // a new smart album instead of a new title
  };
  std::string folder;  // "" : the default library folder
  std::optional<int> authorization;
  std::vector<Retitle> titles;
  std::vector<Item> items;
};

std::expected<ImportPlan, std::string> parseArguments(const std::vector<std::string>& args);
// Runs the plan against a library; reports each added asset as "<identifier> <file>".
std::expected<void, std::string> runPlan(const ImportPlan& plan, photos::PhotoLibrary& library,
                                         std::vector<std::string>* report = nullptr);
const char* usage();

}  // namespace photos_import
