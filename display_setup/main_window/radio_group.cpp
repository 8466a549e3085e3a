// SPDX-License-Identifier: MIT
#include "radio_group.h"

#include <QFontMetrics>
#include <QRadioButton>

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : GroupBox(caption, parent) {
  for (const QString& item : items) buttons_.append(new QRadioButton(item, this));
  Arrange();
}

int RadioGroup::ItemIndex() const {
  for (int i = 0; i < buttons_.size(); ++i) {
    if (buttons_[i]->isChecked()) return i;
  }
  return -1;
}

void RadioGroup::SetItemIndex(int index) {
  if (index >= 0 && index < buttons_.size()) buttons_[index]->setChecked(true);
}

QStringList RadioGroup::Items() const {
  QStringList items;
  for (const QRadioButton* button : buttons_) items.append(button->text());
  return items;
}

void RadioGroup::resizeEvent(QResizeEvent* event) {
  GroupBox::resizeEvent(event);
  Arrange();
}

// One column below the caption line, the spare height shared out evenly.
void RadioGroup::Arrange() {
  if (buttons_.isEmpty()) return;
  const int text_height = QFontMetrics(font()).height();
  const int usable = height() - text_height - 5;
  const int count = static_cast<int>(buttons_.size());
  const int row_height = usable / count;
  const int top = text_height + 1 + (usable % count) / 2;
  for (int i = 0; i < count; ++i) {
    buttons_[i]->setGeometry(8, top + i * row_height, width() - 10, row_height);
  }
}
