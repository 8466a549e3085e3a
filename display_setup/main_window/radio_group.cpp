// SPDX-License-Identifier: MIT
#include "radio_group.h"

#include <QFontMetrics>
#include <QRadioButton>

#include "form_description.h"

// Creates one radio button per item, as a child of the group, and places them in a column again on
// each resize. A button's position in buttons_ is the item index throughout.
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
  // An index out of range, -1 included, leaves the selection alone. Checking a button unchecks the
  // others, since Qt makes radio buttons with one parent exclusive.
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

void RadioGroup::Arrange() {
  const int text_height = QFontMetrics(font()).height();
  const auto count = static_cast<int>(buttons_.size());
  for (int i = 0; i < count; ++i) {
    const skarnel::form::Rect place =
        skarnel::form::RadioChoiceRect(width(), height(), text_height, count, i);
    buttons_[i]->setGeometry(place.left, place.top, place.width, place.height);
  }
}
