// SPDX-License-Identifier: MIT
// A frame with a caption; without one, the frame runs where a caption would
// put it, so that boxes side by side line up.
#pragma once

#include <QGroupBox>

class GroupBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
