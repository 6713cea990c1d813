/*
 * Checks that appended pixel buffers become an H.264 movie with the expected size, frame times and
 * duration, and that a writer which fails, is cancelled or is released by its own handler still
 * answers. makeWriter wires a writer, its input and the adaptor without starting them,
 * appendStills feeds four frames and closes the input, and finishAndWait turns the asynchronous
 * completion into a bounded wait. A successful run goes in a fixed order: start writing, start the
 * session, append, mark the input finished, finish the writer. The finished movies are then probed
 * from disk, so the checks do not rest on the writer's own account of them.
 */
#include "platform/media/asset_writer.h"
#include "testsupport/probe.h"
#include "testsupport/run.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace media {
namespace {

using testsupport::TempDir;

// Finishes the writer and waits for its handler; false if it never came (a hang).
bool finishAndWait(AssetWriter& writer) {
  // The handler shares ownership of the promise because it may still run after this function has
  // given up waiting and returned. The shared pointer also keeps the lambda copyable, which
  // std::function requires and a captured promise would not allow.
  auto done = std::make_shared<std::promise<std::thread::id>>();
  auto answered = done->get_future();
  writer.finishWritingWithCompletionHandler([done] { done->set_value(std::this_thread::get_id()); });
  if (answered.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return false;
  EXPECT_NE(answered.get(), std::this_thread::get_id()) << "the handler runs on the writer's thread";
  return true;
}

struct Writer {
  std::shared_ptr<AssetWriter> writer;
  std::shared_ptr<AssetWriterInput> input;
  std::shared_ptr<AssetWriterInputPixelBufferAdaptor> adaptor;
};

// Leaves the writer unstarted, so that each test can check startWriting itself. The checks are
// EXPECT because gtest's ASSERT macros return without a value and cannot be used in a function
// that returns one.
Writer makeWriter(const std::string& path, int w, int h, bool realTime = true) {
  Writer x;
  core::Error err;
  x.writer = AssetWriter::assetWriterWithURL(path, "com.apple.quicktime-movie", &err);
  EXPECT_TRUE(x.writer) << err.describe();
  x.input =
      AssetWriterInput::assetWriterInputWithMediaType(MediaType::Video, VideoOutputSettings{VideoCodecTypeH264, w, h});
  x.input->setExpectsMediaDataInRealTime(realTime);
  x.adaptor = AssetWriterInputPixelBufferAdaptor::assetWriterInputPixelBufferAdaptorWithAssetWriterInput(x.input);
  EXPECT_TRUE(x.writer->canAddInput(x.input));
  x.writer->addInput(x.input);
  return x;
}

// Four stills at 0, 4, 6 and 8 s (timescale 600), as a still image becomes a clip.
void appendStills(Writer& x, int w, int h) {
  // The same buffer is appended four times. That works only because it is filled before the first
  // append and not touched afterwards, since the writer keeps it until each frame is encoded.
  auto buffer = PixelBuffer::create(w, h, PixelFormat::ARGB32);
  buffer->fill(10, 200, 30, 255);
  for (int i = 0; i < 4; ++i) {
    while (!x.input->isReadyForMoreMediaData()) std::this_thread::yield();
    // The first gap is longer than the others: i = 1 gives 1200 + 1200 = 2400 units, or 4 s at 600
    // per second, i = 2 gives 3600 (6 s) and i = 3 gives 4800 (8 s).
    core::Time t = i == 0 ? core::Time::make(0, 600) : core::Time::make(i * 2 * 600, 600) + core::Time::make(1200, 600);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(x.adaptor->appendPixelBuffer(buffer, t));
  }
  x.input->markAsFinished();
  EXPECT_FALSE(x.input->isReadyForMoreMediaData());
}

// Real time or not (the encoder reorders frames only when not), the frames keep their times.
class AssetWriterModes : public ::testing::TestWithParam<bool> {};

TEST_P(AssetWriterModes, WritesStillsAsAMovie) {
  TempDir dir;
  const std::string path = dir.file("ImageToVideo_x.mov");
  Writer x = makeWriter(path, 992, 744, GetParam());
  EXPECT_EQ(x.writer->status(), AssetWriterStatus::Unknown);
  ASSERT_TRUE(x.writer->startWriting());
  x.writer->startSessionAtSourceTime(core::Time::zero());
  EXPECT_TRUE(x.input->isReadyForMoreMediaData());
  appendStills(x, 992, 744);
  ASSERT_TRUE(finishAndWait(*x.writer));
  // The streamed text is evaluated only when the check fails, so the error is not dereferenced
  // after a successful run.
  ASSERT_EQ(x.writer->status(), AssetWriterStatus::Completed) << x.writer->error()->describe();

  auto j = testsupport::probeJson(path);
  const auto* v = testsupport::streamOfType(j, "video");
  ASSERT_TRUE(v) << j.dump();
  EXPECT_EQ((*v)["codec_name"], "h264");
  EXPECT_EQ((*v)["width"], 992);
  EXPECT_EQ((*v)["height"], 744);
  EXPECT_EQ(testsupport::number(*v, "nb_read_frames"), 4);
  EXPECT_EQ(testsupport::streamOfType(j, "audio"), nullptr);
  EXPECT_NE(j["format"]["format_name"].get<std::string>().find("mov"), std::string::npos);
  // The last still lasts as long as the one before it.
  EXPECT_NEAR(testsupport::number(j["format"], "duration"), 10.0, 0.01);

  std::string out;
  testsupport::run(
      {"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "frame=pts_time", "-of", "csv=p=0", path},
      &out);
  std::vector<double> times;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // Rows without a time are skipped. atof stops at the first character that is not part of the
    // number, so a trailing comma does no harm.
    if (!line.empty() && line[0] != ',') times.push_back(std::atof(line.c_str()));
  }
  // Comparing whole lists checks the count and the order as well as the values. Exact equality is
  // fine here because whole seconds are represented exactly in a double.
  EXPECT_EQ(times, (std::vector<double>{0, 4, 6, 8}));
}

TEST_P(AssetWriterModes, SessionEndSetsTheDuration) {
  TempDir dir;
  const std::string path = dir.file("end.mov");
  Writer x = makeWriter(path, 64, 48, GetParam());
  ASSERT_TRUE(x.writer->startWriting());
  x.writer->startSessionAtSourceTime(core::Time::zero());
  appendStills(x, 64, 48);
  // The last still starts at 8 s, so ending at 9 s leaves it 1 s. Without this call it would
  // repeat the 2 s interval before it and the movie would last 10 s.
  x.writer->endSessionAtSourceTime(core::Time::make(9, 1));
  ASSERT_TRUE(finishAndWait(*x.writer));
  ASSERT_EQ(x.writer->status(), AssetWriterStatus::Completed);
  EXPECT_NEAR(testsupport::number(testsupport::probeJson(path)["format"], "duration"), 9.0, 0.01);
}

// Runs each parameterized test twice, with false and with true; the value reaches the input
// through makeWriter.
INSTANTIATE_TEST_SUITE_P(RealTime, AssetWriterModes, ::testing::Bool());

TEST(AssetWriter, ExistingFileFailsCleanlyAndStillCompletes) {
  TempDir dir;
  const std::string path = dir.file("taken.mov");
  // The temporary stream closes at the end of this statement, so the 14 bytes are in the file
  // before the writer looks at the path.
  std::ofstream(path) << "an older movie";
  Writer x = makeWriter(path, 64, 48);
  EXPECT_FALSE(x.writer->startWriting());
  EXPECT_EQ(x.writer->status(), AssetWriterStatus::Failed);
  ASSERT_TRUE(x.writer->error());
  EXPECT_EQ(x.writer->error()->code, kMediaErrorCannotWrite);
  EXPECT_NE(x.writer->error()->message.find("exists"), std::string::npos);
  EXPECT_FALSE(x.input->isReadyForMoreMediaData());
  // Append normally waits for room when the input is not ready. After a failure it has to return
  // false at once, or this line would hang.
  EXPECT_FALSE(x.adaptor->appendPixelBuffer(PixelBuffer::create(64, 48), core::Time::zero()));
  ASSERT_TRUE(finishAndWait(*x.writer));
  EXPECT_EQ(x.writer->status(), AssetWriterStatus::Failed);
  EXPECT_EQ(std::filesystem::file_size(path), 14u) << "the older file is untouched";
}

TEST(AssetWriter, OtherFailuresAlwaysComplete) {
  TempDir dir;
  // An unwritable folder.
  Writer x = makeWriter(dir.file("no/such/folder.mov"), 64, 48);
  EXPECT_FALSE(x.writer->startWriting());
  EXPECT_TRUE(finishAndWait(*x.writer));
  EXPECT_EQ(x.writer->status(), AssetWriterStatus::Failed);

  // Finishing a writer that never started.
  Writer y = makeWriter(dir.file("never.mov"), 64, 48);
  // The handler is owed even though startWriting was never called; the writer ends as Failed and
  // leaves no file.
  EXPECT_TRUE(finishAndWait(*y.writer));
  EXPECT_EQ(y.writer->status(), AssetWriterStatus::Failed);
  EXPECT_FALSE(std::filesystem::exists(dir.file("never.mov")));

  // Finishing without a frame: no movie, an error.
  Writer z = makeWriter(dir.file("empty.mov"), 64, 48);
  ASSERT_TRUE(z.writer->startWriting());
  // Starting succeeded here, so the failure has to come from finishing, and no empty movie may
  // stay on disk.
  EXPECT_TRUE(finishAndWait(*z.writer));
  EXPECT_EQ(z.writer->status(), AssetWriterStatus::Failed);
  EXPECT_FALSE(std::filesystem::exists(dir.file("empty.mov")));

  // Unknown file type and codec.
  core::Error err;
  EXPECT_FALSE(AssetWriter::assetWriterWithURL(dir.file("a.avi"), "public.avi", &err));
  Writer c = makeWriter(dir.file("codec.mov"), 64, 48);
  auto input = AssetWriterInput::assetWriterInputWithMediaType(MediaType::Video, VideoOutputSettings{"hvc1", 64, 48});
  auto w = AssetWriter::assetWriterWithURL(dir.file("codec.mov"), "mov");
  w->addInput(input);
  // The codec belongs to the output settings, which are judged when writing starts; creating the
  // input with another codec reports nothing by itself.
  EXPECT_FALSE(w->startWriting());
  EXPECT_TRUE(finishAndWait(*w));
}

TEST(AssetWriter, CancelRemovesThePartialFile) {
  TempDir dir;
  const std::string path = dir.file("cancel.mov");
  Writer x = makeWriter(path, 64, 48);
  ASSERT_TRUE(x.writer->startWriting());
  x.writer->startSessionAtSourceTime(core::Time::zero());
  // One frame goes in first, so that the cancel meets a writer that has already been given work.
  ASSERT_TRUE(x.adaptor->appendPixelBuffer(PixelBuffer::create(64, 48), core::Time::zero()));
  x.writer->cancelWriting();
  EXPECT_EQ(x.writer->status(), AssetWriterStatus::Cancelled);
  EXPECT_FALSE(std::filesystem::exists(path));
  // Finishing after a cancel still has to run the handler.
  EXPECT_TRUE(finishAndWait(*x.writer));

  // A writer dropped while writing cleans up too.
  {
    // Reusing the path also relies on the cancel above: startWriting refuses a file that already
    // exists.
    Writer y = makeWriter(path, 64, 48);
    ASSERT_TRUE(y.writer->startWriting());
    // No finish or cancel follows. The end of the block drops the adaptor, the input and the
    // writer, and the writer's destructor has to remove the file.
    ASSERT_TRUE(y.adaptor->appendPixelBuffer(PixelBuffer::create(64, 48), core::Time::zero()));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(AssetWriter, HandlerMayReleaseTheWriter) {
  TempDir dir;
  const std::string path = dir.file("release.mov");
  Writer x = makeWriter(path, 64, 48);
  ASSERT_TRUE(x.writer->startWriting());
  x.writer->startSessionAtSourceTime(core::Time::zero());
  appendStills(x, 64, 48);
  std::promise<AssetWriterStatus> done;
  auto answered = done.get_future();
  // Taken before the capture below moves x.writer out and leaves it null. From then on the closure
  // owns the writer and keeps it alive until the handler resets it.
  auto* raw = x.writer.get();
  raw->finishWritingWithCompletionHandler([w = std::move(x.writer), &done]() mutable {
    // The status must be read before the reset, which may destroy the writer.
    AssetWriterStatus s = w->status();
    w.reset();  // the last reference goes on the writer's own thread
    // Set only after the release, so a destructor that blocked on its own thread would show up as
    // a timeout in the wait below.
    done.set_value(s);
  });
  x.input.reset();
  x.adaptor.reset();
  ASSERT_EQ(answered.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(answered.get(), AssetWriterStatus::Completed);
}

}  // namespace
}  // namespace media
