// Writes the AI-effect content: the built-in Polygon archive into the app's bundle, one encrypted
// archive per downloadable effect and their catalogue fragment into the content mirror, and the
// effect picker's tile previews, drawn by the effect drawers on the generated clip.
//
//   generate_effect_resources --app <bundle>/sonvelle --content <bundle>/content --stage <dir>
//
// Every output depends only on the code: the same build writes the same bytes.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/archive/unzipper.h"
#include "platform/archive/zip_writer.h"
#include "platform/gpu/image.h"
#include "reelforge/compositor/metal_resources.h"
#include "reelforge/compositor/metal_shared_item.h"
#include "reelforge/effects/effect_selector.h"
#include "tools/effect-resources/effect_looks.h"
#include "tools/effect-resources/synthetic_scene.h"

namespace fs = std::filesystem;
using effectresources::EffectLook;

namespace {

// Row 0 is the plain clip, so 20 rows cover the raw effect values 0 to 18.
constexpr int kPreviewRows = 20;
// Frames are spaced 2.0 / 51 s apart, about 0.039 s. The last one, j = 50, falls at about 1.961 s,
// not at 2.0.
constexpr int kPreviewFrames = 51;
constexpr double kPreviewSeconds = 2.0;
// Tiles are 65 x 85 points: previews at twice that.
constexpr int kPreviewWidth = 130;
constexpr int kPreviewHeight = 170;

// Cuts the last four characters without looking at them, so archiveName has to end in ".zip":
// "Glow.zip" gives "Glow".
std::string folderOf(const EffectLook& look) { return look.archiveName.substr(0, look.archiveName.size() - 4); }

// Pads the index to four digits: prefix "a_" with index 7 gives "a_0007.png".
std::string frameName(const std::string& prefix, int index) { return fmt::format("{}{:04d}.png", prefix, index); }

// Reports a failed write on stderr and returns false. The callers stop at the first such frame.
bool writeFrame(const std::shared_ptr<media::PixelBuffer>& pixels, const fs::path& path) {
  core::Error error;
  if (!gpu::Image{pixels}.writePNG(path.string(), &error)) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.message.c_str());
    return false;
  }
  return true;
}

// The effect's frames in the layout its catalogue entry describes, under stage/<folder>.
bool stageFrames(const EffectLook& look, const fs::path& stage) {
  const fs::path root = stage / folderOf(look);
  // addTree() later packs whatever the folder holds, so frames left by an earlier run have to go
  // first.
  fs::remove_all(root);
  const fs::path first = look.hasSubdirectory ? root / "seq1_back" : root;
  const fs::path second = look.hasSubdirectory ? root / "seq2_front" : root;
  // Without subdirectories both paths are the root and the second call changes nothing. With them,
  // seq2_front is made even for an effect that has one sequence.
  fs::create_directories(first);
  fs::create_directories(second);
  for (int i = 0; i < look.seq1Count; ++i) {
    if (!writeFrame(effectresources::renderEffectFrame(look, 1, i), first / frameName(look.seq1Name, i))) return false;
  }
  // Outlines name one sequence twice: its frames are already there.
  if (look.seq2Name.empty() || (second == first && look.seq2Name == look.seq1Name)) return true;
  // In a shared folder the differing name prefixes keep the two sequences apart, as both are
  // numbered from 0.
  for (int i = 0; i < look.seq2Count; ++i) {
    if (!writeFrame(effectresources::renderEffectFrame(look, 2, i), second / frameName(look.seq2Name, i))) return false;
  }
  return true;
}

// Packs what stageFrames() left under the stage, so it has to run after that for the same look. A
// missing target folder is created first.
bool writeArchive(const EffectLook& look, const fs::path& stage, const fs::path& archive) {
  fs::create_directories(archive.parent_path());
  auto writer = archive::ZipWriter::create(archive.string());
  if (!writer) {
    std::fprintf(stderr, "cannot create %s: %s\n", archive.c_str(), writer.error().message.c_str());
    return false;
  }
  // The prefix repeats the folder name, so the entries sit under "<folder>/" rather than at the
  // archive's top level.
  auto added = writer->addTree((stage / folderOf(look)).string(), folderOf(look) + "/",
                               {.password = archive::archivePassword()});
  // The writer is closed even when adding failed, and a failure of either step fails the archive.
  auto closed = writer->close();
  if (!added || !closed) {
    std::fprintf(stderr, "cannot write %s\n", archive.c_str());
    return false;
  }
  return true;
}

// The catalogue's "AI_Effect_URL" entries, addresses relative to the content base.
nlohmann::json catalogueFragment() {
  nlohmann::json entries = nlohmann::json::array();
  for (const auto& look : effectresources::downloadableLooks()) {
    // A braced list of pairs that start with a string becomes a JSON object. The flag is written
    // as 1 or 0, not as true or false.
    nlohmann::json entry{{"Name", look.name},
                         {"ServerURL", "./effects/" + look.archiveName},
                         {"hasSubdirectory", look.hasSubdirectory ? 1 : 0},
                         {"seq1Name", look.seq1Name},
                         {"seq1Count", look.seq1Count}};
    // An effect with one sequence gets neither key, so the default seq2Count of 1 doesn't reach
    // the catalogue.
    if (!look.seq2Name.empty()) {
      entry["seq2Name"] = look.seq2Name;
      entry["seq2Count"] = look.seq2Count;
    }
    entries.push_back(entry);
  }
  return {{"AI_Effect_URL", entries}};
}

// Tile row r shows effect r - 1 drawn on the generated clip; row 0 the clip itself.
bool writePreviews(const fs::path& images) {
  using namespace reelforge;
  auto shared = MetalSharedItem::shared();
  if (!shared->device) {
    std::fprintf(stderr, "no GPU device: the tile previews cannot be drawn\n");
    return false;
  }
  // This size is set through a static call, before the first applyEffect(), and equals the size of
  // the textures drawn below.
  VideoEditingConstants::setVideoRenderSize({kPreviewWidth, kPreviewHeight});
  EffectSelector selector;
  for (int row = 0; row < kPreviewRows; ++row) {
    fs::create_directories(images / std::to_string(row));
    // Row 0 asks for raw value -1, but the resulting type is used only when row > 0.
    const EffectType type = EffectSelector::getTypeFromRawValue(row - 1);
    // Stays null for an effect without generated frames. Both overlay images are then null too,
    // and the effect is drawn from the clip and mask alone.
    const auto* look = row > 0 ? effectresources::lookNamed(EffectSelector::getNameFromEffectType(type)) : nullptr;
    for (int j = 0; j < kPreviewFrames; ++j) {
      const double seconds = kPreviewSeconds * j / kPreviewFrames;
      auto frame = effectresources::sceneFrame(kPreviewWidth, kPreviewHeight, seconds);
      // Row 0 keeps this clip frame; the other rows replace it with the drawn result.
      std::shared_ptr<media::PixelBuffer> shown = frame;
      if (row > 0) {
        // Overlay frames are counted at 30 per second: j = 10 is 0.392 s, which is 11.76 and
        // rounds to frame 12. The highest number is 59, at j = 50.
        const int number = static_cast<int>(std::lround(seconds * 30));
        auto cache = shared->metalTextureCacheRef;
        auto image1 =
            look ? shared->getTexture(gpu::Image{effectresources::renderEffectFrame(*look, 1, number)}) : nullptr;
        // Sequence 2 runs at the same pace but from its own start index: a start of 10 would pair
        // frame 12 of sequence 1 with frame 22.
        auto image2 = look && !look->seq2Name.empty()
                          ? shared->getTexture(gpu::Image{effectresources::renderEffectFrame(
                                *look, 2, number + static_cast<int>(EffectSelector::getSeq2StartIdx(type)))})
                          : nullptr;
        auto out = shared->getTexture(core::Size{kPreviewWidth, kPreviewHeight});
        // Mask and clip are rendered for the same size and time, so the mask lies exactly over the
        // person.
        selector.applyEffect(
            rawValue(type),
            shared->getTexture(gpu::Image{effectresources::sceneMask(kPreviewWidth, kPreviewHeight, seconds)}),
            shared->getTexture(gpu::Image{frame}), core::Time::makeWithSeconds(seconds, 600), image1, image2, out);
        auto image = shared->image(out);
        if (!image) return false;
        shown = image->pixels;
      }
      if (!writeFrame(shown, images / std::to_string(row) / fmt::format("1{:02d}@2x.png", j))) return false;
    }
  }
  shared->flushCommandQueue();
  return true;
}

}  // namespace

// Returns 2 for missing options, 1 when a step fails and 0 when everything was written.
int main(int argc, char** argv) {
  fs::path app, content, stage;
  // Arguments are read in pairs. An unknown option is skipped with its value, and a last option
  // without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--app")
      app = argv[i + 1];
    else if (option == "--content")
      content = argv[i + 1];
    else if (option == "--stage")
      stage = argv[i + 1];
  }
  if (app.empty() || content.empty() || stage.empty()) {
    std::fprintf(stderr, "usage: %s --app <folder> --content <folder> --stage <folder>\n", argv[0]);
    return 2;
  }
  const auto& polygon = effectresources::polygonLook();
  std::printf("Effect resources: %s\n", polygon.archiveName.c_str());
  // The built-in archive goes straight into the app folder. Staging has to succeed before packing
  // starts.
  if (!stageFrames(polygon, stage) || !writeArchive(polygon, stage, app / polygon.archiveName)) return 1;
  for (const auto& look : effectresources::downloadableLooks()) {
    std::printf("Effect resources: %s\n", look.archiveName.c_str());
    // The "effects" folder here has to match the "./effects/" addresses that catalogueFragment()
    // writes.
    if (!stageFrames(look, stage) || !writeArchive(look, stage, content / "effects" / look.archiveName)) return 1;
  }
  fs::create_directories(content / "database.d");
  // Written only after every archive succeeded, so the catalogue names no archive that failed in
  // this run.
  std::ofstream(content / "database.d" / "ai_effects.json") << catalogueFragment().dump(2) << "\n";
  std::printf("Effect resources: tile previews\n");
  // Previews come last because they need a GPU device: without one the archives and catalogue are
  // already in place, yet the exit code is 1.
  return writePreviews(app / "images") ? 0 : 1;
}
