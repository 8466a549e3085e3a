// SPDX-License-Identifier: MIT
#include "posix_port_name.h"

#include <cstdlib>

namespace vardlink::posix {

// VARDLINK_COM<n> when set and not empty, else /dev/ttyS<n-1>.
std::string PortName(int port_number) {
  const std::string variable = "VARDLINK_COM" + std::to_string(port_number);
  const char* mapped = std::getenv(variable.c_str());
  if (mapped && *mapped) return mapped;
  return "/dev/ttyS" + std::to_string(port_number - 1);
}

}  // namespace vardlink::posix
