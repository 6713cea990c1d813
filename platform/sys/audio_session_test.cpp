/*
 * Drives the process-wide audio session against a recording backend, then checks both what the
 * backend was told and what the session reports. The session is a singleton, so the fixture resets
 * it and installs a new backend around each test; otherwise settings would carry over. Permission
 * answers travel through queues, so the virtual clock has to run until idle before a test reads
 * them.
 */
#include "platform/sys/audio_session.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/core/clock.h"
#include "platform/core/queue.h"

namespace sys {
namespace {

class AudioSessionTest : public ::testing::Test {
protected:
  void SetUp() override {
    core::Clock::useVirtual();
    AudioSession::sharedInstance().resetForTesting();
    AudioSession::sharedInstance().setBackend(backend);
  }
  void TearDown() override {
    // Queued work is drained while this test's backend and the virtual clock are still in place,
    // so that no late callback runs in the next test.
    core::Clock::current().runUntilIdle();
    AudioSession::sharedInstance().resetForTesting();
    core::Clock::useReal();
  }
  std::shared_ptr<RecordingAudioSessionBackend> backend = std::make_shared<RecordingAudioSessionBackend>();
};

TEST_F(AudioSessionTest, SettingsAreRecordedAndAFailureKeepsTheOldValue) {
  auto& session = AudioSession::sharedInstance();
  EXPECT_TRUE(session.setCategory(AudioSessionCategory::PlayAndRecord));
  EXPECT_TRUE(session.setActive(true));
  EXPECT_TRUE(session.overrideOutputAudioPort(AudioSessionPortOverride::Speaker));
  // The refused call is still recorded: Playback has the value 1, so "category 1" ends the list
  // below although category() stays at PlayAndRecord.
  backend->failNextWith(core::Error{kAudioSessionErrorDomain, 561017449, "busy"});
  auto failed = session.setCategory(AudioSessionCategory::Playback);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "busy");
  EXPECT_EQ(session.category(), AudioSessionCategory::PlayAndRecord);
  EXPECT_TRUE(session.isActive());
  EXPECT_EQ(session.outputPortOverride(), AudioSessionPortOverride::Speaker);
  EXPECT_EQ(backend->calls(), (std::vector<std::string>{"category 2", "active 1", "override 1", "category 1"}));
}

TEST_F(AudioSessionTest, RecordPermissionIsAnsweredOffTheMainThreadAndRemembered) {
  auto& session = AudioSession::sharedInstance();
  struct Case {
    bool microphone;
    RecordPermission expected;
  } cases[] = {{false, RecordPermission::Denied}, {true, RecordPermission::Granted}};
  for (const auto& c : cases) {
    session.resetForTesting();
    backend = std::make_shared<RecordingAudioSessionBackend>();
    backend->microphoneAvailable = c.microphone;
    session.setBackend(backend);
    std::atomic<int> answers{0};
    // Starts at true so that the check below also fails when no callback runs. The callbacks hold
    // references to these locals, so the queues must be drained before the loop body ends.
    std::atomic<bool> onMain{true};
    bool seenOnMain = false;
    for (int ask = 0; ask < 2; ++ask)
      session.requestRecordPermission([&](bool granted) {
        onMain = core::Queue::isMain();
        core::Queue::main().async([&, granted] { seenOnMain = granted == c.microphone; });
        ++answers;
      });
    core::Clock::current().runUntilIdle();
    EXPECT_EQ(answers.load(), 2);
    EXPECT_FALSE(onMain.load());
    EXPECT_TRUE(seenOnMain);
    EXPECT_EQ(session.recordPermission(), c.expected);
    EXPECT_EQ(backend->calls(), (std::vector<std::string>{"probe"}));  // asked the device once
  }
}

}  // namespace
}  // namespace sys
