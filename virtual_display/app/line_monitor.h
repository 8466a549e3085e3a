// SPDX-License-Identifier: MIT
// The line monitor: every command received with its time, name and bytes.
#pragma once

#include <QWidget>

#include <deque>
#include <vector>

#include "monitor_entry.h"

class QTreeWidget;
class QPushButton;

namespace vdisplay {

class LineMonitor : public QWidget {
  Q_OBJECT

 public:
  // Older entries are dropped beyond this many.
  static constexpr size_t kMaxEntries = 20000;

  explicit LineMonitor(QWidget* parent = nullptr);

  void append(const std::vector<MonitorEntry>& entries);
  void clear();
  // The monitor as text, one entry a line.
  QString text() const;
  bool saveTo(const QString& path, QString& error) const;
  const std::deque<MonitorEntry>& entries() const { return entries_; }

 private:
  void save();

  QTreeWidget* view_;
  std::deque<MonitorEntry> entries_;
};

}  // namespace vdisplay
