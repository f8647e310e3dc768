// Shell completion scripts for a command tree.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cmdhelp/command.h"

namespace corvane::cmdhelp {

// The completion script of `root`'s command tree for "bash", "zsh" or "fish"; nothing for another shell.
std::optional<std::string> CompletionScript(const Command& root, std::string_view shell);

}  // namespace corvane::cmdhelp
