// The desktop pieces this build plugs into the portable entry point.
#pragma once

#include "app/startup.h"

namespace corvane::cmd {

// The hooks of this build: the GUI road when the desktop parts are built, none otherwise.
app::Hooks ProgramHooks();

}  // namespace corvane::cmd
