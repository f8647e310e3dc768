// A build without the desktop parts: no window; the root command says so.
#include "cmd/program_hooks.h"

namespace corvane::cmd {

app::Hooks ProgramHooks() { return {}; }

}  // namespace corvane::cmd
