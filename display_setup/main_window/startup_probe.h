// SPDX-License-Identifier: MIT
// For start-up measurements: with SKARNEL_QUIT_WHEN_SHOWN set in the
// environment, the program prints "shown <ms>" (milliseconds since `started`)
// on standard output right after the window's first paint, then closes it.
#pragma once

#include <chrono>

class QWidget;

void QuitWhenFirstShownIfAsked(QWidget& window, std::chrono::steady_clock::time_point started);
