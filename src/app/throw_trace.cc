// Records the stack at every C++ throw by standing in front of the runtime's __cxa_throw: by the
// time a catch runs the stack has unwound, and the crash report needs the thrower's frames.
#include "app/throw_trace.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <typeinfo>

namespace corvane::app {
namespace {

// One per thread, written only by that thread's throws.
thread_local ThrowTrace lastTrace;

}  // namespace

const ThrowTrace& LastThrowTrace() { return lastTrace; }

}  // namespace corvane::app

extern "C" {

// Same signature as the C++ runtime's; the real one is found once through RTLD_NEXT.
[[noreturn]] void __cxa_throw(void* object, std::type_info* type, void (*destroy)(void*)) {
  using Real = void (*)(void*, std::type_info*, void (*)(void*));
  static Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "__cxa_throw"));
  auto& trace = corvane::app::lastTrace;
  trace.count = ::backtrace(trace.frames, corvane::app::ThrowTrace::kMaxFrames);
  real(object, type, destroy);
  __builtin_unreachable();
}

}  // extern "C"
