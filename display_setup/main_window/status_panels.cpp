// SPDX-License-Identifier: MIT
#include "status_panels.h"

#include <QLabel>

namespace {
// Builds one sunken label per width and lays them out from left to right on each resize. panels_
// and widths_ grow together, so an index means the same panel in both.
constexpr int kTopGap = 2;  // panels sit below a thin gap, full height otherwise
}

StatusPanels::StatusPanels(std::span<const int> widths, QWidget* parent) : QFrame(parent) {
  for (const int width : widths) {
    auto* panel = new QLabel(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Keeps Qt from reading text with tags as rich text.
    panel->setTextFormat(Qt::PlainText);
    panel->setIndent(2);
    panels_.append(panel);
    widths_.append(width);
  }
}

QString StatusPanels::PanelText(int index) const {
  return panels_.at(index)->text();
}

void StatusPanels::SetPanelText(int index, const QString& text) {
  panels_.at(index)->setText(text);
}

void StatusPanels::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  Arrange();
}

void StatusPanels::Arrange() {
  int left = 0;
  for (int i = 0; i < panels_.size(); ++i) {
    panels_[i]->setGeometry(left, kTopGap, widths_[i], height() - kTopGap);
    // Widths of 100, 320 and 100 start the panels at 0, 100 and 420.
    left += widths_[i];
  }
}
