#pragma once
// The two process-wide switches. Start-up sets each once, from --quiet and --dry-run, after
// logging is installed and before any command runs; everything else only reads them.

#include <atomic>

namespace tix::runtime {

inline std::atomic<bool> QUIET{false};
inline std::atomic<bool> DRY_RUN{false};

inline bool quiet() {
  return QUIET.load(std::memory_order_relaxed);
}
inline bool dry_run() {
  return DRY_RUN.load(std::memory_order_relaxed);
}

}  // namespace tix::runtime
