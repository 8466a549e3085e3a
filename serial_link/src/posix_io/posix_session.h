// SPDX-License-Identifier: MIT
// Whether a terminal is some session's controlling terminal: opening it in raw
// mode would break that session (a shell's pseudo-terminal, a console with a
// login on it).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

namespace vardlink::posix {

// Whether the terminal open on `fd` is the controlling terminal of a session:
// the caller's own (TIOCGSID), else what the kernel answers a new session
// that asks for it (ProbeSessions, its refusal checked against a new
// pseudo-terminal), else, where that cannot run or is refused everywhere, a
// scan of the session leaders under /proc (SessionLeaderHas).
bool IsControllingTerminal(int fd);

enum class Holder { kNone, kSession, kUnknown };

// Asks the kernel: a short-lived child in a session of its own requests the
// terminal as its controlling terminal (TIOCSCTTY, never stealing it). EPERM
// means another session has it; on success the child gives it back
// (TIOCNOTTY) before it ends, with every signal blocked, so nobody is hung
// up. kUnknown when no child could be started.
Holder ProbeSessions(int fd);

// The device behind `fd` as the kernel names it (TIOCGDEV): /dev/tty,
// /dev/console and /dev/tty0 are aliases whose own number says nothing. The
// node's own number where the ioctl is missing; 0 when neither is known.
dev_t TerminalDevice(int fd);

// The tty_nr field (the 7th) of a /proc/PID/stat line, read after the
// parenthesised command name, which may itself hold spaces and parentheses.
std::optional<unsigned long> TtyNrField(std::string_view stat_line);

// A device number as tty_nr encodes it.
unsigned long TtyNrEncoding(dev_t device);

// Whether a session leader under `proc_root` has `device` as its controlling
// terminal. Only leaders are read: a session's terminal is cleared for all of
// its members when its leader ends. It cannot see sessions in another PID
// namespace, nor processes that /proc hides (hidepid).
bool SessionLeaderHas(dev_t device, const char* proc_root = "/proc");

}  // namespace vardlink::posix
