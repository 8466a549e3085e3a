// SPDX-License-Identifier: MIT
// The system services on POSIX (system.h), and the error text they use.
#pragma once

#include <string>

namespace vardlink::posix {

// strerror_r's text for `error`.
std::string SystemErrorText(int error);

}  // namespace vardlink::posix
