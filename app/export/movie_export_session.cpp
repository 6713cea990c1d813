/*
 * Turns a save request into a configured platform export session and hides it behind the interface
 * the exporter drives. All settings are applied before wrapping, because that interface has no
 * setters.
 */
#include "app/export/movie_export_session.h"

#include "platform/core/url.h"

namespace sonvelle {

namespace {
class PlatformExportSession : public MovieExportSession {
public:
  // Shared ownership keeps the platform session alive for as long as the wrapper exists.
  explicit PlatformExportSession(std::shared_ptr<media::AssetExportSession> session) : session_(std::move(session)) {}
  media::AssetExportSessionStatus status() const override { return session_->status(); }
  float progress() const override { return session_->progress(); }
  std::string outputURL() const override { return session_->outputURL; }
  void exportAsynchronously(std::function<void()> handler) override {
    session_->exportAsynchronously(std::move(handler));
  }
  void cancelExport() override { session_->cancelExport(); }

private:
  std::shared_ptr<media::AssetExportSession> session_;
};
}  // namespace

std::shared_ptr<MovieExportSession> makePlatformExportSession(const MovieExportRequest& request) {
  // Checked first because the time range below reads the asset's duration.
  if (!request.asset) return nullptr;
  auto session = media::AssetExportSession::exportSessionWithAsset(request.asset, request.presetName);
  if (!session) return nullptr;
  session->videoComposition = request.videoComposition;
  session->audioMix = request.audioMix;
  // The request carries a file path while the session takes a URL string, hence the conversion.
  session->outputURL = core::URL::fileURL(request.outputPath).absoluteString();
  session->outputFileType = request.outputFileType;
  session->timeRange = core::TimeRange::make(core::Time::zero(), request.asset->duration());
  session->shouldOptimizeForNetworkUse = true;
  return std::make_shared<PlatformExportSession>(std::move(session));
}

}  // namespace sonvelle
