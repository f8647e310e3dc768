// The start-up log file: where it lies, its entries and its reset at every start.
#include "base/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <ctime>
#include <filesystem>

#include <fmt/format.h>

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLogName = "CorvaneMealPlanner.startup.log";

// Opens the log for one entry, or -1 when it cannot be written. A link in its place is not
// followed (writing would land in the link's target) and the open never waits (a FIFO with no
// reader fails at once); anything but a regular file is skipped, so a command never blocks on its log.
int openLog(bool truncate) {
  int fd = ::open(startupLogPath().c_str(),
                  O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (truncate && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void writeEntry(bool truncate, std::string_view message) {
  std::string line = LogTimestamp();
  line += ' ';
  line += message;
  line += '\n';
  int fd = openLog(truncate);
  if (fd < 0) return;
  // One write per entry, so entries of concurrent threads never interleave.
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
  ::close(fd);
}

}  // namespace

std::string startupLogPath() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) return (exe.parent_path() / kLogName).string();
  const char* tmp = std::getenv("TMPDIR");
  return (fs::path(tmp && *tmp ? tmp : "/tmp") / kLogName).string();
}

std::string LogTimestamp() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}", local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, now.tv_nsec / 1000000);
}

void LogStartup(std::string_view message) { writeEntry(false, message); }

void ResetStartupLog() { writeEntry(true, "=== start ==="); }

}  // namespace corvane
