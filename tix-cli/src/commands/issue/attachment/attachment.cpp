/*
 * Groups the attachment subcommands and formats byte counts as short sizes for display.
 */
#include <tix/commands/issue.hpp>

#include <cstdio>

namespace tix::commands::issue::attachment {

cli::Row row() {
  return cli::group("attachment", "Manage attachments on an issue",
                    {list::row(), add::row(), get::row(), remove::row()});
}

// Tests from GB down to KB in steps of 1024, so the largest unit the value reaches is used. 1023
// gives `1023 B`, 1536 gives `1.50 KB`, and 1152, exactly 1.125 KB, gives `1.12 KB`. Negative
// sizes count as zero.
std::string format_size(std::int64_t bytes) {
  constexpr double k_kb = 1024.0;
  constexpr double k_mb = k_kb * 1024.0;
  constexpr double k_gb = k_mb * 1024.0;
  const double value = bytes < 0 ? 0.0 : static_cast<double>(bytes);
  // printf rounds the exact binary value, so a tie such as 1.125 goes to the even digit.
  const auto two_decimals = [](double quotient, const char* unit) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f %s", quotient, unit);
    return std::string(buffer);
  };
  if (value >= k_gb) {
    return two_decimals(value / k_gb, "GB");
  }
  if (value >= k_mb) {
    return two_decimals(value / k_mb, "MB");
  }
  if (value >= k_kb) {
    return two_decimals(value / k_kb, "KB");
  }
  return std::to_string(bytes < 0 ? 0 : bytes) + " B";
}

}  // namespace tix::commands::issue::attachment
