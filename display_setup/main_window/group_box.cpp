// SPDX-License-Identifier: MIT
#include "group_box.h"

#include <QStyleOptionGroupBox>
#include <QStylePainter>

// Leaves a captioned box to Qt and, for one without a caption, draws the frame alone.
void GroupBox::paintEvent(QPaintEvent* event) {
  if (!title().isEmpty()) {
    QGroupBox::paintEvent(event);
    return;
  }
  QStyleOptionGroupBox box;
  initStyleOption(&box);
  QStyleOptionGroupBox captioned = box;
  // The blank text makes the style reserve a caption's height in the frame rectangle; it is not
  // drawn.
  captioned.text = QStringLiteral(" ");
  QStyleOptionFrame frame;
  frame.QStyleOption::operator=(box);
  frame.features = box.features;
  frame.lineWidth = box.lineWidth;
  frame.midLineWidth = box.midLineWidth;
  frame.rect =
      style()->subControlRect(QStyle::CC_GroupBox, &captioned, QStyle::SC_GroupBoxFrame, this);
  QStylePainter painter(this);
  painter.drawPrimitive(QStyle::PE_FrameGroupBox, frame);
}
