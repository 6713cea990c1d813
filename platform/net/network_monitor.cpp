/*
 * Tells observers when the content host becomes reachable or unreachable, based on the kernel's
 * default routes. A watcher thread sleeps on a netlink socket, and any route or link message makes
 * it call back into the monitor. The monitor then asks for the current state afresh, compares it
 * with the last reported one and posts a real change to the main queue, where observers are
 * called. The lock on the shared slot guards which monitor exists, while each monitor's own mutex
 * guards its observers and last reported state.
 */
#include "platform/net/network_monitor.h"

#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/core/settings.h"

namespace net {
namespace {

// Asks the kernel for its routes of one family and looks for a default route (no destination
// prefix) in the main table.
bool hasDefaultRoute(int family) {
  // Each query opens its own socket, so it cannot mix its answers with the change messages the
  // watcher reads, and it works even if watching failed to start.
  int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0) return false;
  struct {
    nlmsghdr header;
    rtmsg route;
  } request{};
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
  request.header.nlmsg_type = RTM_GETROUTE;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.route.rtm_family = static_cast<unsigned char>(family);
  bool found = false;
  if (::send(fd, &request, request.header.nlmsg_len, 0) >= 0) {
    std::vector<char> buffer(32768);
    for (bool done = false; !done;) {
      ssize_t length = ::recv(fd, buffer.data(), buffer.size(), 0);
      if (length <= 0) break;
      for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(header, size_t(length));
           header = NLMSG_NEXT(header, length)) {
        // A dump arrives as many messages over several reads, so the outer loop runs until the
        // kernel's end or error message. Finding a route does not end it early.
        if (header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR) {
          done = true;
          break;
        }
        auto* route = static_cast<rtmsg*>(NLMSG_DATA(header));
        // The unicast test leaves out default routes that reject or drop packets, which also have
        // a prefix length of 0.
        if (route->rtm_dst_len == 0 && route->rtm_table == RT_TABLE_MAIN && route->rtm_type == RTN_UNICAST)
          found = true;
      }
    }
  }
  ::close(fd);
  return found;
}

std::mutex sharedMutex;
// Never destroyed: the monitor lives until the process ends.
std::shared_ptr<NetworkMonitor>& sharedSlot() {
  static auto* slot = new std::shared_ptr<NetworkMonitor>();
  return *slot;
}

}  // namespace

NetlinkReachability::~NetlinkReachability() { stop(); }

bool NetlinkReachability::reachable() { return hasDefaultRoute(AF_INET) || hasDefaultRoute(AF_INET6); }

void NetlinkReachability::start(std::function<void()> changed) {
  // A running watcher keeps its first callback; a second start changes nothing until stop() has
  // been called.
  if (watcher_.joinable()) return;
  changed_ = std::move(changed);
  socket_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE | RTMGRP_LINK;
  if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::pipe2(wakePipe_, O_CLOEXEC) != 0) {
    core::log("NetworkMonitor: route changes cannot be watched: {}", std::strerror(errno));
    return;
  }
  // The thread starts last because it reads the callback, the socket and the pipe without a lock.
  watcher_ = std::thread([this] { watch(); });
}

void NetlinkReachability::watch() {
  std::vector<char> buffer(8192);
  for (;;) {
    pollfd fds[2] = {{socket_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    // The pipe is checked before the socket, so a stop request wins over route messages still
    // waiting.
    if (fds[1].revents) return;
    if (fds[0].revents & POLLIN) {
      // ENOBUFS means the kernel dropped messages because the socket's buffer was full. Something
      // did change, so the callback still runs. Message contents are not needed, as the monitor
      // queries the routes again.
      if (::recv(socket_, buffer.data(), buffer.size(), 0) < 0 && errno != EINTR && errno != ENOBUFS) return;
      if (changed_) changed_();
    }
  }
}

void NetlinkReachability::stop() {
  if (watcher_.joinable()) {
    char stop = 1;
    [[maybe_unused]] auto written = ::write(wakePipe_[1], &stop, 1);
    // The thread must be gone before its descriptors are closed below. For the same reason stop()
    // must not be called from the callback, where the thread would join itself.
    watcher_.join();
  }
  for (int* fd : {&socket_, &wakePipe_[0], &wakePipe_[1]})
    if (*fd >= 0) {
      ::close(*fd);
      *fd = -1;
    }
}

NetworkMonitor::NetworkMonitor(std::shared_ptr<ReachabilitySource> source) : source_(std::move(source)) {
  // Taken before the source starts, so that the first callback has a state to compare with.
  lastReported_ = isReachable();
  source_->start([this] { sourceChanged(); });
}

NetworkMonitor& NetworkMonitor::shared() {
  std::lock_guard lock(sharedMutex);
  auto& slot = sharedSlot();
  if (!slot) slot.reset(new NetworkMonitor(std::make_shared<NetlinkReachability>()));
  return *slot;
}

void NetworkMonitor::resetForTesting(std::shared_ptr<ReachabilitySource> source) {
  std::shared_ptr<NetworkMonitor> old;
  {
    std::lock_guard lock(sharedMutex);
    auto& slot = sharedSlot();
    if (slot) slot->source_->stop();  // before the new monitor starts it, the source may be the same
    old = std::move(slot);
    slot.reset(new NetworkMonitor(source ? std::move(source) : std::make_shared<NetlinkReachability>()));
  }
  // Blocks it posted hold it weakly, so it can go now.
  old.reset();
}

bool NetworkMonitor::usesMirror() const {
  // Read anew on each call, so a changed setting counts at the next query, but observers hear of
  // it only when the source next calls back.
  return core::Settings::shared().string(core::setting::kContentServerURL).empty();
}

bool NetworkMonitor::isReachable() { return usesMirror() || source_->reachable(); }

// Handles count up from 1 and are not reused. A new observer is not told the present state; it has
// to ask isReachable().
uint64_t NetworkMonitor::addObserver(Observer observer) {
  std::lock_guard lock(mutex_);
  observers_[nextHandle_] = std::move(observer);
  return nextHandle_++;
}

void NetworkMonitor::removeObserver(uint64_t handle) {
  std::lock_guard lock(mutex_);
  observers_.erase(handle);
}

void NetworkMonitor::sourceChanged() {
  bool reachable = isReachable();
  {
    std::lock_guard lock(mutex_);
    // Several messages can describe one change: going from up to down with three messages posts
    // one report, and the other two end here.
    if (reachable == lastReported_) return;
    lastReported_ = reachable;
  }
  core::Queue::main().async([weak = weak_from_this(), reachable] {
    auto self = weak.lock();
    if (!self) return;
    std::map<uint64_t, Observer> observers;
    {
      std::lock_guard lock(self->mutex_);
      // Observers run from a copy without the lock, so they may add or remove observers
      // themselves. One removed during this delivery is still called.
      observers = self->observers_;
    }
    for (auto& [handle, observer] : observers) observer(reachable);
  });
}

}  // namespace net
