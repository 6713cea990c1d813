/*
 * Lets a test drive an export by hand and script the album's answer. A session stores its handler
 * when started and runs it from end(), on the caller's thread.
 */
#pragma once

// Test doubles of the exporter's outside world, shared by this folder's tests.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/export/album_saver.h"
#include "app/export/movie_export_session.h"

namespace sonvelle::export_testing {

// A session that ends when the test says so.
class ScriptedSession : public MovieExportSession {
public:
  using Status = media::AssetExportSessionStatus;
  explicit ScriptedSession(MovieExportRequest r) : request(std::move(r)) {}
  Status status() const override { return status_; }
  float progress() const override { return progress_; }
  std::string outputURL() const override { return "file://" + request.outputPath; }
  void exportAsynchronously(std::function<void()> handler) override {
    status_ = Status::Exporting;
    handler_ = std::move(handler);
  }
  void cancelExport() override {
    ++cancels;
    // Cancelling before the start or after the end is only counted; the status stays as it was.
    if (status_ == Status::Exporting) end(Status::Cancelled);
  }
  void end(Status s) {
    status_ = s;
    // The handler is taken out first, so a second end() changes the status but runs nothing.
    if (auto h = std::exchange(handler_, nullptr)) h();  // the exporter hops to the main queue itself
  }
  MovieExportRequest request;
  Status status_ = Status::Waiting;
  float progress_ = 0.4f;
  int cancels = 0;

private:
  std::function<void()> handler_;
};

class ScriptedAlbum : public AlbumSaver {
public:
  bool isVideoCompatible(const std::string&) override { return compatible; }
  void saveVideo(const std::string& path, Completion completion) override {
    saved.push_back(path);
    // The answer arrives before saveVideo returns, with the path already recorded; path and error
    // are set independently.
    completion(answerWithPath ? path : "", error);
  }
  bool compatible = true;
  bool answerWithPath = true;
  std::optional<core::Error> error;
  std::vector<std::string> saved;
};

}  // namespace sonvelle::export_testing
