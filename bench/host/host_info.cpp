// Prints one line that describes the machine a benchmark ran on, so that figures from different
// machines can be compared: "host: <n> cores, memory copy <x> GB/s".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

int main() {
  constexpr size_t kBytes = size_t{256} << 20;  // far past every cache
  std::vector<char> from(kBytes, 1), to(kBytes, 0);
  double best = 0;
  for (int run = 0; run < 5; ++run) {
    auto t0 = std::chrono::steady_clock::now();
    std::memcpy(to.data(), from.data(), kBytes);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
    best = std::max(best, static_cast<double>(kBytes) / took.count() / 1e9);
    from[static_cast<size_t>(run)] = to[kBytes - 1 - static_cast<size_t>(run)];  // keeps the copies
  }
  std::printf("host: %u cores, memory copy %.1f GB/s\n", std::thread::hardware_concurrency(), best);
  return to[0] == 2 ? 1 : 0;
}
