/*
 * Exercises CurlHTTPClient, mostly its downloads, against a local test server whose behaviour is
 * changed through /_control/ requests. The fixture writes one random payload, serves it as
 * /big.bin and gathers what the callbacks report in an Outcome. Most tests set a server rule, call
 * one of the helpers, which block until the completion arrives, and then check the outcome, the
 * bytes at the destination and what was left beside it. Each test gets its own temporary
 * directory, server and client.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/core/file_io.h"
#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "platform/net/curl_http_client.h"
#include "platform/net/local_mirror.h"
#include "testsupport/run.h"
#include "testsupport/temp_dir.h"
#include "testsupport/test_server.h"

namespace net {
namespace {

namespace fs = std::filesystem;
using testsupport::await;

// What a task's callbacks reported. It is held by shared_ptr so that a callback arriving late
// still has somewhere to write, and completions is counted to expose a second call.
struct Outcome {
  Response response;
  std::optional<std::string> file;
  std::optional<TaskError> error;
  std::vector<double> fractions;
  int completions = 0;
};

class DownloadTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The fixed seed gives the same 614400 bytes on each run, and random content makes a misplaced
    // or repeated range show up in the comparison.
    std::mt19937 random(7);
    payload_.resize(600 * 1024);
    for (auto& c : payload_) c = char(random());
    fs::create_directories(root_.path() / "files");
    ASSERT_TRUE(core::writeFileAtomically(root_.file("files/big.bin"), payload_));
    server_ = testsupport::TestServer::start(root_.file("files"));
    ASSERT_TRUE(server_);
    core::Paths::setHome(root_.file("home"));
    // Comes after setHome so that settings held from an earlier test are not used with the new
    // home.
    core::Settings::resetForTesting();
  }

  core::URL at(const std::string& path) const { return *core::URL::fromString(server_->url(path)); }

  // Runs a task to its completion; `whileRunning` may act on the first progress report.
  Outcome run(const std::shared_ptr<DownloadTask>& task, std::shared_ptr<Outcome> outcome, std::promise<void>& done) {
    auto finished = done.get_future();
    task->resume();
    // EXPECT rather than ASSERT, since the ASSERT macros work only in functions returning void.
    EXPECT_TRUE(await(finished));
    client_.send(Request(at("/_control/hits?path=/")), 5);  // a late second completion would land before this
    return *outcome;
  }

  DownloadCallbacks callbacks(std::shared_ptr<Outcome> outcome, std::promise<void>& done,
                              std::function<void()> onFirstProgress = {}) {
    // Shared between copies of the progress callback, so that exchange() lets the hook run once
    // however often the std::function is copied.
    auto first = std::make_shared<std::atomic<bool>>(true);
    return DownloadCallbacks{
        .progress =
            [outcome, first, onFirstProgress](double fraction, uint64_t, std::optional<uint64_t>) {
              outcome->fractions.push_back(fraction);
              if (onFirstProgress && first->exchange(false)) onFirstProgress();
            },
        .destination = [this](const Response&) { return root_.file("dest.bin"); },
        .completion =
            [outcome, &done](const Response& response, const std::optional<std::string>& file,
                             const std::optional<TaskError>& error) {
              outcome->response = response;
              outcome->file = file;
              outcome->error = error;
              // Only the first completion fulfils the promise, as a second set_value would throw;
              // later ones still raise the count for the tests to see.
              if (++outcome->completions == 1) done.set_value();
            },
    };
  }

  Outcome download(const Request& request, std::function<void(DownloadTask&)> onFirstProgress = {}) {
    auto outcome = std::make_shared<Outcome>();
    std::promise<void> done;
    // Declared before the hook, which captures it by reference, and assigned before run() resumes
    // the task, so the hook never finds it null.
    std::shared_ptr<DownloadTask> task;
    auto hook = onFirstProgress ? std::function<void()>([&] { onFirstProgress(*task); }) : std::function<void()>();
    task = client_.downloadTask(request, callbacks(outcome, done, hook));
    return run(task, outcome, done);
  }

  Outcome downloadTo(const Request& request, const std::string& destination) {
    auto outcome = std::make_shared<Outcome>();
    std::promise<void> done;
    auto calls = callbacks(outcome, done);
    // Replaces only the destination; progress and completion stay those of callbacks().
    calls.destination = [destination](const Response&) { return destination; };
    return run(client_.downloadTask(request, calls), outcome, done);
  }

  Outcome resume(const ResumeData& data) {
    auto outcome = std::make_shared<Outcome>();
    std::promise<void> done;
    return run(client_.downloadTask(data, callbacks(outcome, done)), outcome, done);
  }

  // Nothing but the finished destination may be left beside it.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_.path()))
      if (entry.path().filename().string().starts_with("dest")) names.push_back(entry.path().filename().string());
    return names;
  }

  // Members are destroyed in reverse order: the client stops first, then the server, and the
  // directory they both use goes last.
  testsupport::TempDir root_;
  std::string payload_;
  std::optional<testsupport::TestServer> server_;
  CurlHTTPClient client_;
};

TEST_F(DownloadTest, CompleteDownloadLandsAtTheDestinationWithRisingProgress) {
  Outcome outcome = download(Request(at("/big.bin")));
  ASSERT_FALSE(outcome.error) << outcome.error->error.describe();
  EXPECT_EQ(outcome.completions, 1);
  EXPECT_EQ(outcome.response.status, 200);
  EXPECT_EQ(outcome.file, root_.file("dest.bin"));
  EXPECT_EQ(*core::readFile(root_.file("dest.bin")), payload_);
  ASSERT_FALSE(outcome.fractions.empty());
  // is_sorted accepts equal neighbours, so repeated fractions pass but a step backwards fails.
  EXPECT_TRUE(std::is_sorted(outcome.fractions.begin(), outcome.fractions.end()));
  EXPECT_EQ(outcome.fractions.back(), 1.0);
  EXPECT_EQ(leftovers(), std::vector<std::string>{"dest.bin"});
}

// Breaks a download off part way, either by the server or by the client, then resumes it from the
// data in the error. The second response must be a 206 and the joined file must equal the payload,
// which shows that the kept bytes and the new range meet without gap or overlap.
TEST_F(DownloadTest, InterruptedDownloadResumesWithARangeToIdenticalBytes) {
  struct Case {
    const char* label;
    bool cancel;  // else the server drops the connection
  };
  for (Case c : {Case{"dropped", false}, Case{"cancelled with resume data", true}}) {
    SCOPED_TRACE(c.label);
    server_->control("/_control/reset");
    std::optional<ResumeData> handedOver;
    std::atomic<int> handOvers = 0;
    if (c.cancel)
      server_->control("/_control/set?path=/big.bin&throttle=200000&times=1");
    else
      server_->control("/_control/set?path=/big.bin&drop=300000&times=1");
    Outcome first = download(Request(at("/big.bin")), [&](DownloadTask& task) {
      // Runs on the first progress report, so some bytes have already arrived; the throttle keeps
      // the transfer from finishing before the cancel.
      if (c.cancel)
        task.cancelByProducingResumeData([&](std::optional<ResumeData> data) {
          handedOver = data;
          ++handOvers;
        });
    });
    ASSERT_TRUE(first.error);
    EXPECT_EQ(systemErrorCode(*first.error), c.cancel ? -999 : -1005);
    ASSERT_TRUE(first.error->resumeData);
    if (c.cancel) {
      EXPECT_EQ(handOvers, 1);
      ASSERT_TRUE(handedOver);
      // The data reaches the caller both through the handler and in the error, and the two must
      // agree.
      EXPECT_EQ(handedOver->bytes, first.error->resumeData->bytes);
    }
    // Goes through the encoded form and back, so the resume depends only on what encoding
    // preserves.
    ResumeData data = *ResumeData::decode(first.error->resumeData->encode());
    EXPECT_GT(data.bytes, 0u);
    EXPECT_LT(data.bytes, payload_.size());
    EXPECT_FALSE(fs::exists(root_.file("dest.bin")));

    Outcome second = resume(data);
    ASSERT_FALSE(second.error) << second.error->error.describe();
    EXPECT_EQ(second.response.status, 206);
    EXPECT_EQ(*core::readFile(root_.file("dest.bin")), payload_);
    // Progress must continue from the kept bytes instead of starting over: with 300000 of 614400
    // bytes kept, the first fraction is at least about 0.488. The 1e-9 allows for rounding.
    EXPECT_GE(second.fractions.front(), double(data.bytes) / double(payload_.size()) - 1e-9);
    EXPECT_EQ(leftovers(), std::vector<std::string>{"dest.bin"});
    fs::remove(root_.file("dest.bin"));
  }
}

// Two reasons why kept bytes are useless: the server ignores ranges, or its ETag shows that the
// file has changed. Either way the answer is a 200 with the whole body, and appending it to the
// kept part would spoil the file, so the comparison with the payload is the point of the test.
TEST_F(DownloadTest, ResumeRestartsFromZeroWhenTheServerCannotContinue) {
  for (const char* rule : {"noranges=1", "etag=%22changed%22"}) {
    SCOPED_TRACE(rule);
    server_->control("/_control/reset");
    server_->control("/_control/set?path=/big.bin&drop=200000&times=1");
    Outcome first = download(Request(at("/big.bin")));
    ASSERT_TRUE(first.error && first.error->resumeData);
    // Set only after the first download, so that the resume data records the server's earlier
    // state.
    server_->control(std::string("/_control/set?path=/big.bin&") + rule);
    Outcome second = resume(*first.error->resumeData);
    ASSERT_FALSE(second.error) << second.error->error.describe();
    EXPECT_EQ(second.response.status, 200);
    EXPECT_EQ(*core::readFile(root_.file("dest.bin")), payload_);
    fs::remove(root_.file("dest.bin"));
  }
}

// The body of an error answer must not end up as the downloaded file, and such a failure offers
// nothing to resume. The 404 comes from a file that does not exist, the 500 from a server rule on
// one that does.
TEST_F(DownloadTest, ErrorStatusesNeverReachTheDestination) {
  for (int status : {404, 500}) {
    SCOPED_TRACE(status);
    std::string path = status == 404 ? "/missing.bin" : "/big.bin";
    if (status == 500) server_->control("/_control/set?path=/big.bin&status=500&times=1");
    Outcome outcome = download(Request(at(path)));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), ErrorKind::HTTPStatus);
    EXPECT_EQ(systemErrorCode(*outcome.error), status);
    EXPECT_FALSE(outcome.error->resumeData);
    EXPECT_FALSE(outcome.file);
    EXPECT_TRUE(leftovers().empty());
  }
}

// Checks both a success and a failure, since each ending must release the callbacks.
TEST_F(DownloadTest, AFinishedTaskLetsGoOfCallbacksThatOwnIt) {
  for (const char* path : {"/big.bin", "/missing.bin"}) {
    SCOPED_TRACE(path);
    auto outcome = std::make_shared<Outcome>();
    std::promise<void> done;
    auto owner = std::make_shared<std::shared_ptr<DownloadTask>>();
    std::weak_ptr<std::shared_ptr<DownloadTask>> watched = owner;
    auto calls = callbacks(outcome, done);
    // Builds a cycle on purpose: owner holds the task, the task holds this completion and the
    // completion holds owner. Only the task dropping its callbacks can break it. The callbacks are
    // moved into the task below, because a copy kept in calls would hold owner as well.
    calls.completion = [owner, completion = calls.completion](
                           const Response& response, const std::optional<std::string>& file,
                           const std::optional<TaskError>& error) { completion(response, file, error); };
    *owner = client_.downloadTask(Request(at(path)), std::move(calls));
    run(*owner, outcome, done);
    // Drops the test's own reference, so from here only the cycle could keep the object alive. The
    // loop below allows up to 200 waits of 10 ms, about two seconds.
    owner.reset();
    // The delivered block may still be unwinding on its queue.
    for (int i = 0; i < 200 && !watched.expired(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(watched.expired());
  }
}

TEST_F(DownloadTest, CancelReportsCancelledOnceAndLeavesNothing) {
  server_->control("/_control/set?path=/big.bin&throttle=100000");
  // The second cancel must not bring a second completion. Unlike cancelByProducingResumeData, a
  // plain cancel leaves no resume data in the error.
  Outcome outcome = download(Request(at("/big.bin")), [](DownloadTask& task) {
    task.cancel();
    task.cancel();
  });
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(systemErrorCode(*outcome.error), -999);
  EXPECT_EQ(outcome.completions, 1);
  EXPECT_FALSE(outcome.error->resumeData);
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(DownloadTest, StalledServerTimesOutOnInactivity) {
  server_->control("/_control/set?path=/big.bin&stall=1000");
  Request request(at("/big.bin"));
  // Limits the silence between bytes, not the whole download; the stalled server goes quiet part
  // way and so trips it.
  request.inactivityTimeout = 1;
  Outcome outcome = download(request);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(systemErrorCode(*outcome.error), -1001);
}

TEST_F(DownloadTest, BlockingRequestAnswersOrTimesOut) {
  auto answer = client_.send(Request(at("/big.bin")), 10);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->first.status, 200);
  EXPECT_EQ(answer->second, payload_);
  server_->control("/_control/set?path=/big.bin&stall=10");
  // Here the limit of 0.5 covers the whole request. The stall rule was set after the first send(),
  // which therefore got its full answer.
  auto late = client_.send(Request(at("/big.bin")), 0.5);
  ASSERT_FALSE(late);
  EXPECT_EQ(systemErrorCode(late.error()), -1001);
}

TEST_F(DownloadTest, FileURLsAreServedOnlyBeneathTheMirror) {
  core::Paths::setBundle(root_.file("bundle"));
  fs::create_directories(root_.path() / "bundle/content/effects");
  ASSERT_TRUE(core::writeFileAtomically(root_.file("bundle/content/effects/glow.zip"), payload_));
  ASSERT_TRUE(core::writeFileAtomically(root_.file("secret.txt"), "secret"));
  // The link's own path lies inside the mirror but its target does not, so a check of the path
  // text alone would let it through.
  fs::create_symlink(root_.file("secret.txt"), root_.file("bundle/content/effects/link.zip"));

  Outcome good = download(Request(mirrorBaseURL().appendingPathComponent("effects/glow.zip")));
  ASSERT_FALSE(good.error) << good.error->error.describe();
  EXPECT_EQ(*core::readFile(root_.file("dest.bin")), payload_);

  // A missing file inside the mirror counts as an HTTP status error, as it would from a server,
  // while anything outside is Refused. The "../.." entry leads to bundle/secret.txt, where no file
  // exists, yet Refused is expected: the location is judged before existence. The ftp entry covers
  // a scheme that is not supported.
  const std::pair<std::string, ErrorKind> refused[] = {
      {core::URL::fileURL(root_.file("secret.txt")).absoluteString(), ErrorKind::Refused},
      {mirrorBaseURL().absoluteString() + "effects/../../secret.txt", ErrorKind::Refused},
      {mirrorBaseURL().absoluteString() + "effects/link.zip", ErrorKind::Refused},
      {mirrorBaseURL().absoluteString() + "effects/none.zip", ErrorKind::HTTPStatus},
      {"ftp://127.0.0.1/x", ErrorKind::Refused},
  };
  for (const auto& [address, kind] : refused) {
    SCOPED_TRACE(address);
    // Clears the file of the successful download, or leftovers() would report it for the first
    // refused address.
    fs::remove(root_.file("dest.bin"));
    Outcome outcome = download(Request(*core::URL::fromString(address)));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), kind);
    EXPECT_TRUE(leftovers().empty());
  }
}

// A tiny file system of its own, so a download can fill it. Mounting needs CAP_SYS_ADMIN.
class SmallDisk {
public:
  explicit SmallDisk(std::string path) : path_(std::move(path)) {
    fs::create_directories(path_);
    // 256k is 262144 bytes, less than half of the 614400-byte payload, so the disk is certain to
    // fill during the download.
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") == 0;
  }
  ~SmallDisk() {
    // MNT_DETACH unmounts even if a file there is still open. The object is local to the test, so
    // this happens before the fixture removes the directory that holds the mount point.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

private:
  std::string path_;
  bool mounted_ = false;
};

// A disk that fills mid-way and a body over the size cap both end in their error, with nothing
// at the destination and no partial file left to hold the space.
TEST_F(DownloadTest, AFullDiskOrABodyOverTheCapLeavesNothing) {
  fs::create_directories(root_.path() / "home");
  ASSERT_TRUE(core::writeFileAtomically(root_.file("home/settings.json"), R"({"download_size_cap_bytes": 100000})"));
  // Makes the client see the cap just written; 100000 bytes lie well below the payload's 614400.
  core::Settings::resetForTesting();
  Outcome capped = download(Request(at("/big.bin")));
  ASSERT_TRUE(capped.error);
  EXPECT_EQ(capped.error->kind(), ErrorKind::TooLarge);
  EXPECT_FALSE(capped.file);
  EXPECT_TRUE(leftovers().empty());
  // The cap has to go before the disk test: at 100000 bytes it would be hit before the 262144-byte
  // disk is full, giving TooLarge instead of NoSpace.
  fs::remove(root_.file("home/settings.json"));
  core::Settings::resetForTesting();

  SmallDisk disk(root_.file("small"));
  // The cap has been checked by now, so a run without mount rights skips only the disk part.
  if (!disk.mounted()) GTEST_SKIP() << "no permission to mount a small file system";
  Outcome full = downloadTo(Request(at("/big.bin")), root_.file("small/dest.bin"));
  ASSERT_TRUE(full.error);
  EXPECT_EQ(full.error->kind(), ErrorKind::NoSpace) << full.error->error.describe();
  // 28 is ENOSPC on Linux.
  EXPECT_EQ(systemErrorCode(*full.error), 28);
  EXPECT_FALSE(full.file);
  EXPECT_FALSE(full.error->resumeData);
  // Looks at the whole small disk, so a partial file is found under whatever name it has.
  EXPECT_TRUE(fs::is_empty(root_.path() / "small"));
}

// Redirects are followed between http(s) addresses only: one to a file: URL is refused before
// anything is read, and a loop ends in an error.
TEST_F(DownloadTest, RedirectsAreFollowedOnlyToWebAddresses) {
  ASSERT_TRUE(core::writeFileAtomically(root_.file("secret.txt"), "secret"));
  std::string fileURL = core::URL::fileURL(root_.file("secret.txt")).absoluteString();
  struct Case {
    const char* path;
    std::string location;
    // Empty when the redirect should be followed to the payload.
    std::optional<ErrorKind> error;
  };
  // The first two entries lead to the same file, once by a relative and once by an absolute
  // location. The loop entry points at itself, so only a limit on redirects can end it.
  const Case cases[] = {
      {"/moved.bin", "/big.bin", std::nullopt},
      {"/absolute.bin", server_->url("/big.bin"), std::nullopt},
      {"/to-file.bin", fileURL, ErrorKind::Refused},
      {"/loop.bin", "/loop.bin", ErrorKind::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    fs::remove(root_.file("dest.bin"));
    server_->control(std::string("/_control/set?path=") + c.path + "&location=" + c.location);
    Outcome outcome = download(Request(at(c.path)));
    if (!c.error) {
      ASSERT_FALSE(outcome.error) << outcome.error->error.describe();
      // The status is that of the final answer, not of the redirect.
      EXPECT_EQ(outcome.response.status, 200);
      EXPECT_EQ(*core::readFile(root_.file("dest.bin")), payload_);
      continue;
    }
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), *c.error) << outcome.error->error.describe();
    EXPECT_TRUE(leftovers().empty());
  }
}

// The peer's certificate is checked: a server whose certificate no authority signed is refused
// and nothing it sends is kept.
TEST_F(DownloadTest, AnUntrustedCertificateIsRefused) {
  // openssl writes the private key here first. The subjectAltName matches the server's address, so
  // the missing authority, not a wrong host name, is what makes the check fail.
  std::string pem = root_.file("server.pem");
  ASSERT_EQ(testsupport::run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                              "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                              "subjectAltName=IP:127.0.0.1", "-keyout", pem, "-out", root_.file("cert.pem")}),
            0);
  {
    // Certificate and key are joined in the one file given to the server; the key must be read
    // before the write replaces it.
    std::string key = *core::readFile(pem);
    ASSERT_TRUE(core::writeFileAtomically(pem, *core::readFile(root_.file("cert.pem")) + key));
  }
  auto tls = testsupport::TestServer::start(root_.file("files"), "", pem);
  ASSERT_TRUE(tls);
  // Confirms that the server really speaks TLS, without which the refusal below would prove
  // nothing about certificates.
  ASSERT_TRUE(tls->url("/").starts_with("https://"));
  Outcome outcome = download(Request(*core::URL::fromString(tls->url("/big.bin"))));
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->kind(), ErrorKind::CannotConnect) << outcome.error->error.describe();
  EXPECT_EQ(systemErrorCode(*outcome.error), -1004);
  EXPECT_FALSE(outcome.file);
  EXPECT_TRUE(leftovers().empty());
}

}  // namespace
}  // namespace net
