// SPDX-License-Identifier: MIT
// A status bar of side-by-side panels of fixed widths.
#pragma once

#include <QFrame>
#include <QList>
#include <span>

class QLabel;

class StatusPanels : public QFrame {
 public:
  StatusPanels(std::span<const int> widths, QWidget* parent);

  int PanelCount() const { return static_cast<int>(panels_.size()); }
  QLabel* Panel(int index) const { return panels_.at(index); }
  QString PanelText(int index) const;
  void SetPanelText(int index, const QString& text);
  // Places the panels for the current size (also done on every resize).
  void Arrange();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QList<QLabel*> panels_;
  QList<int> widths_;
};
