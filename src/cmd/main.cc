// Entry point of CorvaneMealPlanner: the portable program with this build's desktop hooks.
#include <malloc.h>

#include "app/startup.h"
#include "cmd/program_hooks.h"

int main(int argc, char** argv) {
  // Page calls run on several worker threads; with the default of one malloc arena per thread, the
  // large answers of a big catalogue leave memory spread over many arenas that is never given back.
  // Two arenas keep the footprint near what the data needs.
  mallopt(M_ARENA_MAX, 2);
  // Large blocks (the encoded lists and answers, megabytes each at 10,000 foods) always get pages
  // of their own, given back when freed. Left to itself, malloc raises this limit after the first
  // such block is freed and then carves them from the heap, which grows round after round.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  return corvane::app::Main(argc, argv, corvane::cmd::ProgramHooks());
}
