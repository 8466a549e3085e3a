// SPDX-License-Identifier: MIT
// Ends the event loop on SIGINT, SIGTERM and SIGHUP, so that the program
// cleans up (the terminal link) as on a normal exit.
#pragma once

#include <QObject>

#include "stop_signals.h"

namespace vdisplay {

class QuitOnSignal : public QObject {
  Q_OBJECT

 public:
  explicit QuitOnSignal(QObject* parent = nullptr);
  ~QuitOnSignal() override;

 private:
  run_control::StopSignals signals_;
};

}  // namespace vdisplay
