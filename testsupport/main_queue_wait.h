#pragma once

#include <chrono>
#include <thread>

#include "platform/core/clock.h"

namespace testsupport {

// Waits (up to 20 s of real time) for an answer that real I/O or a worker posts to the main
// queue, draining the queue of the virtual clock meanwhile; answers done(). Needs platform/core.
template <class F>
bool drainMainQueueUntil(F done, double realSeconds = 20) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
  while (!done() && std::chrono::steady_clock::now() < limit) {
    core::Clock::current().runUntilIdle();
    std::this_thread::yield();
  }
  return done();
}

}  // namespace testsupport
