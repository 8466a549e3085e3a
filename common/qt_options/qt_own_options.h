// SPDX-License-Identifier: MIT
// The options that QApplication takes out of the command line itself. A
// parser that sees the command line before QApplication declares them, hidden
// from its help, so that they and their values (-qwindowgeometry -0+0) pass.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <array>

namespace qt_options {

inline constexpr std::array<const char*, 15> kWithValue = {
    "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
    "display",     "geometry",           "title",         "name",   "qmljsdebugger"};
inline constexpr std::array<const char*, 6> kFlags = {"reverse", "widgetcount", "nograb",
                                                      "dograb",  "sync",        "testability"};

inline void Declare(QCommandLineParser& parser) {
  for (const char* name : kWithValue) {
    QCommandLineOption option(name, "", "VALUE");
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  for (const char* name : kFlags) {
    QCommandLineOption option(name, "");
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
}

}  // namespace qt_options
