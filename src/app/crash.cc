// The crash report's texts and the last-gasp log entry of a fatal signal.
#include "app/crash.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>

#include <fmt/format.h>

#include "app/throw_trace.h"
#include "base/log.h"

namespace corvane::app {
namespace {

std::string demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                  &std::free);
  return status == 0 && out ? std::string(out.get()) : std::string(name);
}

// "binary(_ZN3foo3barEv+0x1c) [0x55...]" with the mangled name made readable.
std::string readableFrame(const char* line) {
  std::string s(line);
  size_t open = s.find('(');
  size_t plus = s.find('+', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return s;
  return s.substr(0, open + 1) + demangle(s.substr(open + 1, plus - open - 1).c_str()) + s.substr(plus);
}

// Set up before any signal can arrive; read by the handler, which may not allocate.
char signalLogPath[4096];
long signalUtcOffset = 0;  // seconds east of UTC when the handlers were installed
alignas(16) char signalStack[64 * 1024];

struct SignalName {
  int number;
  const char* text;
};
constexpr SignalName kFatalSignals[] = {
    {SIGSEGV, "SIGSEGV: segmentation violation"},
    {SIGBUS, "SIGBUS: bus error"},
    {SIGFPE, "SIGFPE: floating-point exception"},
    {SIGILL, "SIGILL: illegal instruction"},
    {SIGABRT, "SIGABRT: abort"},
};

// Async-signal-safe text building into a fixed buffer.
struct Buffer {
  char data[512];
  size_t size = 0;
  void add(const char* s) {
    while (*s && size < sizeof data) data[size++] = *s++;
  }
  void number(long v, int width) {
    char digits[20];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0 && n < 20);
    for (int i = n; i < width; ++i) add("0");
    while (n > 0 && size < sizeof data) data[size++] = digits[--n];
  }
};

// The local timestamp of a log entry, from the offset saved at installation (no locks, no allocation).
void addTimestamp(Buffer& b) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  long secs = static_cast<long>(now.tv_sec) + signalUtcOffset;
  long days = secs / 86400;
  long rem = secs % 86400;
  if (rem < 0) rem += 86400, days -= 1;
  // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
  long z = days + 719468;
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  long day = doy - (153 * mp + 2) / 5 + 1;
  long month = mp < 10 ? mp + 3 : mp - 9;
  long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  b.number(year, 4), b.add("-"), b.number(month, 2), b.add("-"), b.number(day, 2), b.add(" ");
  b.number(rem / 3600, 2), b.add(":"), b.number(rem / 60 % 60, 2), b.add(":"), b.number(rem % 60, 2);
  b.add("."), b.number(now.tv_nsec / 1000000, 3);
}

void onFatalSignal(int sig) {
  const char* what = "fatal signal";
  for (const SignalName& s : kFatalSignals) {
    if (s.number == sig) what = s.text;
  }
  Buffer entry;
  addTimestamp(entry);
  entry.add(" panic: fatal signal ");
  entry.add(what);
  entry.add("\n");
  // As the log itself opens it: no link followed, never waiting, a regular file only.
  int fd = ::open(signalLogPath,
                  O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    fd = -1;
  }
  if (fd >= 0) {
    (void)!::write(fd, entry.data, entry.size);
    void* frames[64];
    int n = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, n, fd);
    ::close(fd);
  }
  Buffer line;
  line.add("panic: fatal signal ");
  line.add(what);
  line.add("\n");
  (void)!::write(STDERR_FILENO, line.data, line.size);
  // Another library (JavaScriptCore) may have installed its own handler that chains to ours, so
  // SA_RESETHAND alone does not restore the default: set it here, then re-raise to end the process.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

std::string DescribeCurrentException() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type ? "exception of type " + demangle(type->name()) : "unknown exception";
  }
}

std::string LastThrowStackTrace() {
  const ThrowTrace& trace = LastThrowTrace();
  if (trace.count <= 0) return "(no stack trace)\n";
  std::unique_ptr<char*, decltype(&std::free)> lines(::backtrace_symbols(trace.frames, trace.count),
                                                     &std::free);
  std::string out;
  // Frame 0 is the recorder itself.
  for (int i = 1; i < trace.count; ++i) {
    out += fmt::format("  #{} {}\n", i - 1,
                       lines ? readableFrame(lines.get()[i]) : fmt::format("{}", trace.frames[i]));
  }
  return out;
}

void InstallFatalSignalHandlers() {
  std::string path = startupLogPath();
  std::strncpy(signalLogPath, path.c_str(), sizeof signalLogPath - 1);
  time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  signalUtcOffset = local.tm_gmtoff;
  // backtrace() loads its unwinder on first use; do that now, not inside a handler.
  void* warm[1];
  ::backtrace(warm, 1);

  stack_t alt{};
  alt.ss_sp = signalStack;
  alt.ss_size = sizeof signalStack;
  ::sigaltstack(&alt, nullptr);  // so a stack overflow can still be reported
  struct sigaction action {};
  action.sa_handler = onFatalSignal;
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const SignalName& s : kFatalSignals) ::sigaction(s.number, &action, nullptr);
}

}  // namespace corvane::app
