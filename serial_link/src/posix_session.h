// SPDX-License-Identifier: MIT
// Whether a terminal is some session's controlling terminal: opening it in raw
// mode would break that session (a shell's pseudo-terminal, a console with a
// login on it).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

namespace vardlink::posix {

// The tty_nr field (the 7th) of a /proc/PID/stat line, read after the
// parenthesised command name, which may itself hold spaces and parentheses.
std::optional<unsigned long> TtyNrField(std::string_view stat_line);

// A device number as tty_nr encodes it.
unsigned long TtyNrEncoding(dev_t device);

// Whether a process under `proc_root` has `device` as its controlling terminal.
bool IsControllingTerminal(dev_t device, const char* proc_root = "/proc");

}  // namespace vardlink::posix
