// SPDX-License-Identifier: MIT
// vardlink-ports: the serial devices present and the user's port map.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "port_map.h"
#include "ports_tool.h"

int main(int argc, char** argv) {
  const vardlink::port_map::Getenv getenv = [](const char* name) -> const char* {
    return std::getenv(name);
  };
  const std::vector<std::string> args(argv + 1, argv + argc);
  return vardlink::ports_tool::Run(args, {}, vardlink::port_map::DefaultLocations(getenv), getenv,
                                   {std::cout, std::cerr});
}
