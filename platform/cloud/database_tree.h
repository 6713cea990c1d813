#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"

namespace cloud {

// Paths of the realtime database: "/a/b" or "a/b", split into their non-empty parts.
std::vector<std::string> splitDatabasePath(std::string_view path);
std::string joinDatabasePath(const std::vector<std::string>& parts);  // "/a/b"; "/" for none

// The value at parts below root; null when there is none.
core::Value valueAt(const core::Value& root, const std::vector<std::string>& parts);
// A "put": replaces the value at parts (null deletes it, and empty parents go with it).
void applyPut(core::Value& root, const std::vector<std::string>& parts, core::Value data);
// A "patch": puts each member of data (an object) below parts.
void applyPatch(core::Value& root, const std::vector<std::string>& parts, const core::Value& data);

// The database stores lists as objects keyed "0", "1", ...; an object whose keys are all
// indices, at least half of them present, reads as a list with nulls in the gaps.
core::Value withSparseLists(const core::Value& value);

}  // namespace cloud
