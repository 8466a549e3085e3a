// SPDX-License-Identifier: MIT
// A frame holding a column of mutually exclusive choices.
#pragma once

#include <QList>
#include <QStringList>

#include "group_box.h"

class QRadioButton;

class RadioGroup : public GroupBox {
 public:
  RadioGroup(const QString& caption, const QStringList& items, QWidget* parent);

  int ItemIndex() const;  // -1 when no choice is selected
  void SetItemIndex(int index);
  const QList<QRadioButton*>& Buttons() const { return buttons_; }
  QStringList Items() const;
  // Places the choices for the current size (also done on every resize).
  void Arrange();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QList<QRadioButton*> buttons_;
};
