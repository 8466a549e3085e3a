// SPDX-License-Identifier: MIT
// The port box's tooltips: the device each COMn stands for and whether it is
// there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "port_tooltips.h"

namespace skarnel {
namespace {

TEST(PortToolTips, DeviceOriginAndPresence) {
  struct Case {
    int port;
    PortTarget target;
    std::string text;
  };
  const Case cases[] = {
      {3,
       {"/dev/serial/by-id/usb-FTDI-if00", "user map", true},
       "COM3: /dev/serial/by-id/usb-FTDI-if00 (user map), present"},
      {1, {"/dev/ttyS0", "default", false}, "COM1: /dev/ttyS0 (default), not present"},
      {5,
       {"rfc2217://bench:2217", "system map", false},
       "COM5: rfc2217://bench:2217 (system map), network port"},
  };
  for (const Case& c : cases) EXPECT_EQ(PortToolTip(c.port, c.target), c.text);
}

#ifndef _WIN32
TEST(PortToolTips, FollowTheVariablesAndTheMaps) {
  setenv("VARDLINK_COM1", "/dev/null", 1);  // a character device that is always there
  setenv("VARDLINK_COM2", "/nonexistent/skarnel-tooltip", 1);
  const std::vector<std::string> tips = PortToolTips(2);
  unsetenv("VARDLINK_COM1");
  unsetenv("VARDLINK_COM2");
  EXPECT_EQ(tips, (std::vector<std::string>{
                      "COM1: /dev/null (variable), present",
                      "COM2: /nonexistent/skarnel-tooltip (variable), not present"}));
}
#endif

}  // namespace
}  // namespace skarnel
