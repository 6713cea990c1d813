/*
 * Carries one request through a libcurl easy handle, from suspended task to a single completion.
 * resume() hands it to the engine, begin() checks the address, opens the partial file and sets up
 * the handle, and libcurl's callbacks then fill in the response and body. A callback can only tell
 * libcurl to stop, so it leaves the reason in writeError_ or restart_, and complete() reads these
 * before libcurl's own code. If a partial file cannot be continued, complete() returns true with
 * the state reset for another begin(). Results leave through deliver().
 */
#include "platform/net/transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "platform/core/uuid.h"
#include "platform/net/curl_engine.h"
#include "platform/net/local_mirror.h"

namespace net {
namespace {

constexpr uint64_t kProgressStep = 64 * 1024;
// Text beyond this limit in a failed download's answer is dropped without stopping the transfer.
constexpr size_t kErrorBodyLimit = 64 * 1024;

// libcurl aborts the transfer if a callback reports fewer bytes than it was given, so onHeaderLine
// returns the full line length even for lines it ignores.
size_t headerCallback(char* bytes, size_t size, size_t count, void* self) {
  return static_cast<Transfer*>(self)->onHeaderLine(std::string_view(bytes, size * count));
}

size_t writeCallback(char* bytes, size_t size, size_t count, void* self) {
  return static_cast<Transfer*>(self)->onBody(bytes, size * count);
}

// libcurl calls this regularly even when no data moves, which is what lets a silent connection be
// noticed. A nonzero result aborts the transfer.
int progressCallback(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(self)->shouldStop() ? 1 : 0;
}

std::string trim(std::string_view text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "";
  size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// Reads leading digits and ignores what follows, so "404 Not Found" gives 404. Text without a
// leading digit, such as "*", and numbers beyond 64 bits give nullopt.
std::optional<uint64_t> parseNumber(std::string_view text) {
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

// "bytes START-END/TOTAL" -> START and TOTAL (TOTAL may be "*").
std::pair<std::optional<uint64_t>, std::optional<uint64_t>> parseContentRange(std::string_view text) {
  if (!text.starts_with("bytes ")) return {};
  text.remove_prefix(6);
  size_t dash = text.find('-');
  size_t slash = text.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos) return {};
  // For "bytes 500-999/1000" the dash is at 3 and the slash at 7 after the prefix is removed,
  // giving 500 and 1000.
  return {parseNumber(text.substr(0, dash)), parseNumber(text.substr(slash + 1))};
}

bool isSuccess(int status) { return status >= 200 && status < 300; }

// A stable validator for a mirror file: its modification time and size.
std::string fileValidator(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "";
  // A file of 42 bytes changed at second 1700 and nanosecond 5 gives "1700.5-42". The nanoseconds
  // tell apart two rewrites of equal size within one second.
  return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "-" +
         std::to_string(st.st_size);
}

}  // namespace

Transfer::Transfer(std::weak_ptr<CurlEngine> engine, std::shared_ptr<core::Queue> callbackQueue, Request request,
                   Options options)
    : engine_(std::move(engine)),
      queue_(std::move(callbackQueue)),
      request_(std::move(request)),
      options_(std::move(options)) {
  // Lets a transfer that fails before any answer still report which URL it was for.
  response_.url = request_.url;
}

Transfer::~Transfer() {
  if (fd_ >= 0) ::close(fd_);
  // The handle goes before the header list, because libcurl uses the list in place and does not
  // copy it.
  if (easy_) curl_easy_cleanup(easy_);
  if (headerList_) curl_slist_free_all(headerList_);
}

// Call this before resume(): the callbacks are read without a lock once the transfer runs.
void Transfer::setDataCallbacks(DataCompletion completion, ChunkHandler chunks) {
  dataCompletion_ = std::move(completion);
  chunks_ = std::move(chunks);
}

void Transfer::setDownloadCallbacks(DownloadCallbacks callbacks) { download_ = std::move(callbacks); }

// The block may run right here, inside a libcurl callback, or later on the queue. It must
// therefore own copies of all it uses.
void Transfer::deliver(std::function<void()> block) {
  if (options_.deliverOnWorker || !queue_)
    block();
  else
    queue_->async(std::move(block));
}

void Transfer::resume() {
  TaskState expected = TaskState::Suspended;
  // Only the step from suspended to running starts a transfer, so repeated calls cannot add it to
  // the engine twice.
  if (!state_.compare_exchange_strong(expected, TaskState::Running)) return;
  if (auto engine = engine_.lock()) {
    engine->add(shared_from_this());
  } else {
    // With the engine gone nothing would ever run the transfer, so it ends as cancelled and its
    // completion is still called.
    requestCancel(false);
    complete(CURLE_ABORTED_BY_CALLBACK);
  }
}

void Transfer::requestCancel(bool produceResumeData) {
  // Written before the flag that the worker acts on, so the choice is in place when the cancel is
  // noticed.
  produceResumeData_ = produceResumeData;
  cancelRequested_ = true;
}

void Transfer::cancel() {
  if (finished_) return;
  stop(false);
}

void Transfer::cancelByProducingResumeData(std::function<void(std::optional<ResumeData>)> done) {
  if (finished_) {
    if (done) deliver([done] { done(std::nullopt); });
    return;
  }
  {
    // The worker may be finishing at this moment and reads the same callback under this lock.
    std::lock_guard lock(callbackMutex_);
    resumeDataDone_ = std::move(done);
  }
  stop(true);
}

// A task that never started ends here; a running one ends on the worker, which is woken.
void Transfer::stop(bool produceResumeData) {
  // The exchange settles a race with resume(). If this comes first, resume() no longer finds the
  // task suspended and does not add it; if resume() came first, the engine has to end it.
  TaskState before = state_.exchange(TaskState::Canceling);
  requestCancel(produceResumeData);
  if (before == TaskState::Suspended) {
    complete(CURLE_ABORTED_BY_CALLBACK);
  } else if (auto engine = engine_.lock()) {
    engine->wake();
  }
}

std::optional<TaskError> Transfer::checkAddress() {
  std::string scheme = request_.url.scheme();
  if (scheme == "http" || scheme == "https") return std::nullopt;
  if (scheme != "file") return makeTaskError(ErrorKind::Refused, "unsupported URL scheme \"" + scheme + "\"");
  auto path = mirrorPath(request_.url);
  if (!path) return path.error();
  // A path set here marks the transfer as a mirror file for all later steps.
  localPath_ = *path;
  return std::nullopt;
}

// Opens the temporary file beside the destination, continuing a partial one when resuming.
bool Transfer::prepareDestination() {
  // After a restart the file is still open and already emptied, so the second begin() goes on with
  // it.
  if (fd_ >= 0) return true;
  if (destination_.empty()) {
    destination_ = download_.destination ? download_.destination(response_) : "";
    if (destination_.empty()) destination_ = core::Paths::tmp() + "/" + core::uuidString() + ".download";
  }
  struct stat st {};
  if (options_.resume && !options_.resume->partialPath.empty() &&
      ::stat(options_.resume->partialPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    partialPath_ = options_.resume->partialPath;
    // The size on disk decides, not the stored byte count: if the resume data says 1000 but the
    // file holds 800, the transfer continues at 800.
    offset_ = uint64_t(st.st_size);
    etag_ = options_.resume->etag;
    lastModified_ = options_.resume->lastModified;
  } else {
    options_.resume.reset();
    // The unique name keeps two downloads to the same destination from writing into one file.
    partialPath_ = destination_ + "." + core::uuidString() + ".part";
    offset_ = 0;
  }
  // Opened without truncation, since the bytes of an earlier attempt must survive. The next line
  // cuts the file to the offset and moves the write position there.
  fd_ = ::open(partialPath_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd_ < 0 || ::ftruncate(fd_, off_t(offset_)) != 0 || ::lseek(fd_, off_t(offset_), SEEK_SET) < 0) {
    writeError_ = makeTaskError(errno == ENOSPC ? ErrorKind::NoSpace : ErrorKind::Other,
                                partialPath_ + ": " + std::strerror(errno));
    return false;
  }
  // There is no server to check the validator of a mirror file, so it is compared here, and a
  // changed file is read again from the start.
  if (!localPath_.empty() && offset_ > 0 && fileValidator(localPath_) != lastModified_) restartFromZero();
  return true;
}

void Transfer::configureHandle() {
  easy_ = curl_easy_init();
  bool local = !localPath_.empty();
  std::string address = local ? core::URL::fileURL(localPath_).absoluteString() : request_.url.absoluteString();
  curl_easy_setopt(easy_, CURLOPT_URL, address.c_str());
  // Each handle is limited to the kind of address it was made for, and redirects may lead to http
  // or https only, so an answer cannot send the transfer to a local file.
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, local ? "file" : "http,https");
  curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 10L);
  // Keeps libcurl from using signals for timeouts, which does not work well with several threads.
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_USERAGENT, "Sonvelle/0.1");
  auto& settings = core::Settings::shared();
  double inactivity = request_.inactivityTimeout > 0 ? request_.inactivityTimeout
                                                     : settings.number(core::setting::kNetInactivityTimeout);
  // Inactivity, not a cap on the whole transfer. libcurl's low-speed check averages over several
  // seconds, so a burst followed by silence would outlive the setting; the progress callback
  // measures the silence itself.
  inactivity_ = std::chrono::duration<double>(std::max(0.1, inactivity));
  // Starts the silence clock for this attempt, which covers connecting too; otherwise the time
  // since an earlier attempt would count.
  lastActivity_ = std::chrono::steady_clock::now();
  // At least one second: a setting of 0.2 gives 1000 ms.
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS,
                   long(std::max(1.0, settings.number(core::setting::kNetConnectTimeout)) * 1000));
  if (options_.totalTimeout > 0) curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, long(options_.totalTimeout * 1000));
  for (const auto& [name, value] : request_.headers)
    headerList_ = curl_slist_append(headerList_, (name + ": " + value).c_str());
  if (offset_ > 0 && !local) {
    headerList_ = curl_slist_append(headerList_, ("Range: bytes=" + std::to_string(offset_) + "-").c_str());
    // With If-Range the server sends the rest only if its file still matches the validator, and
    // otherwise the whole file. For 500 bytes on disk the range is "bytes=500-", with an open end.
    std::string validator = etag_.empty() ? lastModified_ : etag_;
    headerList_ = curl_slist_append(headerList_, ("If-Range: " + validator).c_str());
  }
  if (offset_ > 0 && local) curl_easy_setopt(easy_, CURLOPT_RESUME_FROM_LARGE, curl_off_t(offset_));
  if (headerList_) curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
  if (request_.method == "HEAD") {
    curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
  } else if (request_.method != "GET") {
    // The size must be set before the body is copied, or libcurl would measure the body as a C
    // string and stop at the first zero byte.
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request_.body.size()));
    curl_easy_setopt(easy_, CURLOPT_COPYPOSTFIELDS, request_.body.c_str());
    // Changes just the method name; the body is still sent in the way a POST sends it.
    if (request_.method != "POST") curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, request_.method.c_str());
  }
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, headerCallback);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, writeCallback);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, progressCallback);
  curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
  // Progress calls are off by default, and without them neither a cancel nor silence would be
  // noticed while no data arrives.
  curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
}

// Returns the handle to run, or null if the transfer has already been completed here.
CURL* Transfer::begin() {
  if (cancelRequested_) {
    complete(CURLE_ABORTED_BY_CALLBACK);
    return nullptr;
  }
  if (auto refused = checkAddress()) {
    writeError_ = refused;
    // The code plays no part here, because complete() looks at writeError_ first.
    complete(CURLE_OK);
    return nullptr;
  }
  if (options_.kind == Kind::Download && !prepareDestination()) {
    complete(CURLE_OK);
    return nullptr;
  }
  configureHandle();
  return easy_;
}

bool Transfer::shouldStop() {
  if (cancelRequested_) return true;
  if (std::chrono::steady_clock::now() - lastActivity_ < inactivity_) return false;
  // Recorded because libcurl would report just an abort by callback, which could not be told from
  // other stops.
  writeError_ = makeTaskError(ErrorKind::TimedOut, "no data for " + std::to_string(inactivity_.count()) + " s");
  return true;
}

size_t Transfer::onHeaderLine(std::string_view line) {
  lastActivity_ = std::chrono::steady_clock::now();
  if (line.starts_with("HTTP/")) {
    // After a redirect or an interim answer a new status line follows, and headers of the earlier
    // answer must not mix with the final ones. "HTTP/1.1 206 Partial Content" gives status 206.
    response_.headers.clear();
    size_t space = line.find(' ');
    response_.status = space == std::string_view::npos ? 0 : int(parseNumber(line.substr(space + 1)).value_or(0));
    headersComplete_ = false;
    return line.size();
  }
  std::string text = trim(line);
  if (!text.empty()) {
    size_t colon = text.find(':');
    if (colon != std::string::npos)
      response_.headers.emplace_back(trim(text.substr(0, colon)), trim(text.substr(colon + 1)));
    return line.size();
  }
  // An empty line ends one answer's headers, but after a redirect or a 1xx status another answer
  // follows. A 3xx without Location, such as 304, counts as final.
  bool redirect = response_.status >= 300 && response_.status < 400 && !response_.header("Location").empty();
  bool interim = response_.status >= 100 && response_.status < 200;
  if (!redirect && !interim) headersDone();
  return line.size();
}

void Transfer::headersDone() {
  // Both the empty header line and the first body bytes lead here, so a body that comes without
  // such a line is handled too; the work is done once per attempt.
  if (headersComplete_) return;
  headersComplete_ = true;
  if (!localPath_.empty()) {  // a mirror file answers like a server that takes ranges
    response_.status = offset_ > 0 ? 206 : 200;
    struct stat st {};
    // The size of the whole file, also when only its rest is read, as it is later compared with
    // offset_ plus received_.
    if (::stat(localPath_.c_str(), &st) == 0) response_.expectedLength = uint64_t(st.st_size);
    acceptsRanges_ = true;
    lastModified_ = fileValidator(localPath_);
    return;
  }
  char* effective = nullptr;
  if (easy_ && curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
    if (auto url = core::URL::fromString(effective)) response_.url = *url;
  if (options_.kind != Kind::Download) {
    if (auto length = parseNumber(response_.header("Content-Length"))) response_.expectedLength = length;
    return;
  }
  if (!isSuccess(response_.status)) {
    bodyToFile_ = false;
    // The requested start lies outside the server's file, so the partial file is of no use and the
    // download begins again. The error text itself is kept out of that file.
    if (response_.status == 416 && offset_ > 0) restart_ = true;
    return;
  }
  applyRangeAnswer();
}

// A 206 continues the partial file; a 200 (no range support, or a changed validator) starts it
// again from byte 0.
void Transfer::applyRangeAnswer() {
  auto length = parseNumber(response_.header("Content-Length"));
  etag_ = response_.header("ETag");
  lastModified_ = response_.header("Last-Modified");
  acceptsRanges_ = response_.status == 206 || response_.header("Accept-Ranges").find("bytes") != std::string::npos;
  if (response_.status == 206) {
    auto [start, total] = parseContentRange(response_.header("Content-Range"));
    // A missing start becomes the largest 64-bit number, so it does not match the offset.
    // Appending bytes from another position would corrupt the file.
    if (start.value_or(~uint64_t(0)) != offset_) {
      restart_ = true;
      return;
    }
    // Content-Length covers just the part being sent: with 500 bytes on disk and a length of 300,
    // the expected size is 800. A total in Content-Range is already the whole size.
    response_.expectedLength = total ? total : (length ? std::optional(offset_ + *length) : std::nullopt);
    return;
  }
  if (offset_ > 0) {
    offset_ = 0;
    // Truncating does not move the write position; without the seek the new bytes would land
    // behind a gap of zeros.
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) < 0)
      writeError_ = makeTaskError(ErrorKind::Other, partialPath_ + ": " + std::strerror(errno));
  }
  response_.expectedLength = length;
}

size_t Transfer::onBody(const char* bytes, size_t size) {
  lastActivity_ = std::chrono::steady_clock::now();
  headersDone();
  // Accepting 0 bytes makes libcurl end the transfer, and complete() then picks the reason or the
  // restart.
  if (cancelRequested_ || restart_ || writeError_) return 0;
  if (options_.kind == Kind::Stream) {
    if (chunks_) {
      // libcurl's buffer is valid only during this call, while the handler may run later, so the
      // bytes are copied.
      std::string chunk(bytes, size);
      Response response = response_;
      deliver([handler = chunks_, response, chunk] { handler(response, chunk); });
    }
    return size;
  }
  uint64_t cap = uint64_t(core::Settings::shared().number(core::setting::kDownloadSizeCap));
  if (options_.kind == Kind::Data || !bodyToFile_) {
    size_t limit = options_.kind == Kind::Data ? size_t(cap) : kErrorBodyLimit;
    // Takes no more than fits: with a limit of 100 and 90 bytes held, a chunk of 30 adds 10. The
    // inner min keeps the subtraction from going below zero.
    body_.append(bytes, std::min(size, limit - std::min(limit, body_.size())));
    if (options_.kind == Kind::Data && body_.size() >= limit) {
      writeError_ = makeTaskError(ErrorKind::TooLarge, "response over the size cap");
      return 0;
    }
    return size;
  }
  if (offset_ + received_ + size > cap) {
    writeError_ = makeTaskError(ErrorKind::TooLarge, "download over the size cap");
    return 0;
  }
  // One write may take just part of the data, so it repeats until the chunk is stored or fails.
  for (size_t done = 0; done < size;) {
    ssize_t written = ::write(fd_, bytes + done, size - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      writeError_ = makeTaskError(errno == ENOSPC ? ErrorKind::NoSpace : ErrorKind::Other,
                                  partialPath_ + ": " + std::strerror(errno));
      return 0;
    }
    done += size_t(written);
  }
  received_ += size;
  reportProgress(false);
  return size;
}

void Transfer::reportProgress(bool force) {
  if (!download_.progress) return;
  uint64_t bytes = offset_ + received_;
  auto expected = response_.expectedLength;
  bool last = expected && bytes >= *expected;
  // With 100000 bytes expected, 40000 is not reported, 70000 is reported as 0.7, and 100000 is
  // reported although only 30000 came since, because it is the last.
  if (!force && !last && bytes - lastReported_ < kProgressStep) return;
  lastReported_ = bytes;
  double fraction = expected && *expected > 0 ? std::min(1.0, double(bytes) / double(*expected)) : 0.0;
  deliver([progress = download_.progress, fraction, bytes, expected] { progress(fraction, bytes, expected); });
}

// Keeps the open file, its path and the destination, and clears what the last answer left behind.
// It frees the easy handle, which libcurl forbids inside its callbacks; that is why they set
// restart_ and leave this call to complete().
void Transfer::restartFromZero() {
  offset_ = 0;
  received_ = 0;
  lastReported_ = 0;
  restart_ = false;
  bodyToFile_ = true;
  headersComplete_ = false;
  etag_.clear();
  lastModified_.clear();
  options_.resume.reset();
  body_.clear();
  response_ = Response(request_.url);
  if (fd_ >= 0 && (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) < 0))
    writeError_ = makeTaskError(ErrorKind::Other, partialPath_ + ": " + std::strerror(errno));
  if (easy_) curl_easy_cleanup(easy_);
  easy_ = nullptr;
  if (headerList_) curl_slist_free_all(headerList_);
  headerList_ = nullptr;
}

// The kind chosen here also decides what happens to a partial download: finishDownload tries to
// keep it for a lost connection or a timeout, and deletes it for the other kinds in this table.
std::optional<TaskError> Transfer::transportError(CURLcode code) const {
  std::string message = curl_easy_strerror(code);
  switch (code) {
    case CURLE_OK:
      return std::nullopt;
    case CURLE_OPERATION_TIMEDOUT:
      return makeTaskError(ErrorKind::TimedOut, message);
    case CURLE_COULDNT_CONNECT:
      return makeTaskError(ErrorKind::CannotConnect, message);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return makeTaskError(ErrorKind::NotConnected, message);
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return makeTaskError(ErrorKind::ConnectionLost, message);
    case CURLE_UNSUPPORTED_PROTOCOL:
      return makeTaskError(ErrorKind::Refused, message);
    case CURLE_FILE_COULDNT_READ_FILE:
      // A missing mirror file looks to callers like a server's 404.
      return makeTaskError(ErrorKind::HTTPStatus, message, 404);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
      return makeTaskError(ErrorKind::CannotConnect, message);
    default:
      return makeTaskError(ErrorKind::Other, message);
  }
}

// Continuing needs a server that takes ranges, a validator to compare, a successful answer and at
// least one byte on disk. If one is missing, the partial file is not worth keeping.
bool Transfer::canResume() const {
  return options_.kind == Kind::Download && acceptsRanges_ && (!etag_.empty() || !lastModified_.empty()) &&
         isSuccess(response_.status) && offset_ + received_ > 0;
}

std::optional<ResumeData> Transfer::makeResumeData() const {
  if (!canResume()) return std::nullopt;
  return ResumeData{request_.url.absoluteString(), partialPath_, offset_ + received_,
                    response_.expectedLength,      etag_,        lastModified_};
}

bool Transfer::complete(CURLcode code) {
  if (finished_) return false;
  // The stop was the transfer's own doing, so libcurl's code is ignored. A cancel or a recorded
  // error wins over the restart.
  if (restart_ && !cancelRequested_ && !writeError_) {
    restartFromZero();
    return true;
  }
  std::optional<TaskError> error;
  if (cancelRequested_)
    error = makeTaskError(ErrorKind::Cancelled, "cancelled");
  else if (writeError_)
    error = writeError_;
  else if (code != CURLE_OK)
    error = transportError(code);
  else if (options_.kind == Kind::Download && !isSuccess(response_.status))
    error = makeTaskError(ErrorKind::HTTPStatus, "HTTP status " + std::to_string(response_.status), response_.status);
  else if (options_.kind == Kind::Download && response_.expectedLength &&
           offset_ + received_ != *response_.expectedLength)
    error = makeTaskError(ErrorKind::ConnectionLost, "the body ended early");
  if (error && error->kind() == ErrorKind::HTTPStatus) error->status = error->status ? error->status : response_.status;
  // The check at the top lets two threads pass; this exchange lets one of them deliver.
  if (finished_.exchange(true)) return false;
  if (options_.kind == Kind::Download)
    finishDownload(std::move(error));
  else
    finishData(std::move(error));
  // Comes after the finish step, which copies the callbacks into its blocks.
  releaseCallbacks();
  state_ = TaskState::Completed;
  return false;
}

// The last block is on its way with its own copies. Callbacks often own whoever holds the task,
// and kept here they would keep both alive after the end.
void Transfer::releaseCallbacks() {
  dataCompletion_ = nullptr;
  chunks_ = nullptr;
  download_ = {};
  std::lock_guard lock(callbackMutex_);
  resumeDataDone_ = nullptr;
}

void Transfer::finishData(std::optional<TaskError> error) {
  if (!dataCompletion_) return;
  // A stream has already handed over its body in chunks.
  std::string body = options_.kind == Kind::Stream ? std::string() : std::move(body_);
  deliver([completion = dataCompletion_, response = response_, body = std::move(body), error] {
    completion(response, body, error);
  });
}

void Transfer::finishDownload(std::optional<TaskError> error) {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  std::optional<std::string> file;
  if (!error) {
    // Reports the final count even if it was sent before, so progress comes ahead of the
    // completion.
    reportProgress(true);
    // The destination appears complete in one step and replaces a file already there; until then
    // the bytes have stayed under the partial name.
    if (::rename(partialPath_.c_str(), destination_.c_str()) == 0)
      file = destination_;
    else
      error = makeTaskError(errno == ENOSPC ? ErrorKind::NoSpace : ErrorKind::Other,
                            destination_ + ": " + std::strerror(errno));
  }
  if (error) {
    // A plain cancel deletes the bytes, while one that asked for resume data keeps them if they
    // can be continued.
    bool keep = error->kind() == ErrorKind::ConnectionLost || error->kind() == ErrorKind::TimedOut ||
                (error->kind() == ErrorKind::Cancelled && produceResumeData_);
    if (keep) error->resumeData = makeResumeData();
    // The file stays on disk only when resume data naming it goes out with the error; otherwise
    // nobody could find it again.
    if (!error->resumeData && !partialPath_.empty()) ::unlink(partialPath_.c_str());
    std::function<void(std::optional<ResumeData>)> done;
    {
      std::lock_guard lock(callbackMutex_);
      done = resumeDataDone_;
    }
    // Delivered ahead of the completion, with the same resume data that the error carries, or
    // nullopt if the download cannot be continued.
    if (produceResumeData_ && done) deliver([done, resume = error->resumeData] { done(resume); });
  }
  if (download_.completion)
    deliver(
        [completion = download_.completion, response = response_, file, error] { completion(response, file, error); });
}

}  // namespace net
