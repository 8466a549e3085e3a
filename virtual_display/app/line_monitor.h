// SPDX-License-Identifier: MIT
// The line monitor: every command received with its time, name and bytes.
#pragma once

#include <QWidget>

#include <deque>
#include <vector>

#include "monitor_entry.h"

class QTreeView;

namespace vdisplay {

class MonitorModel;

class LineMonitor : public QWidget {
  Q_OBJECT

 public:
  // Older entries are dropped beyond this many.
  static constexpr size_t kMaxEntries = 20000;

  explicit LineMonitor(QWidget* parent = nullptr);
  ~LineMonitor() override;

  // Keeps the newest kMaxEntries of the monitor and the batch; what would be
  // dropped at once is never stored or shown.
  void Append(const std::vector<MonitorEntry>& entries);
  void Clear();
  // The monitor as text, one entry a line.
  QString Text() const;
  bool SaveTo(const QString& path, QString& error) const;
  const std::deque<MonitorEntry>& Entries() const;
  void ScrollToBottom();
  // Rows the view shows.
  int ShownRows() const;

 private:
  void Save();

  MonitorModel* model_;
  QTreeView* view_;
};

}  // namespace vdisplay
