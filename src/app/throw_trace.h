// The stack captured at each C++ throw on a thread, read back by the crash catch.
#pragma once

namespace corvane::app {

struct ThrowTrace {
  static constexpr int kMaxFrames = 64;
  void* frames[kMaxFrames];
  int count = 0;
};

// The trace of the calling thread's most recent throw (thread-local; valid until the next throw).
const ThrowTrace& LastThrowTrace();

}  // namespace corvane::app
