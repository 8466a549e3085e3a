// SPDX-License-Identifier: MIT
#include "line_monitor.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vdisplay {
namespace {

QTreeWidgetItem* itemFor(const MonitorEntry& entry) {
  auto* item = new QTreeWidgetItem(QStringList{
      QString::fromStdString(timeStamp(entry.time)), QString::fromStdString(entry.name),
      QString::fromStdString(entry.detail), QString::fromStdString(hexBytes(entry.bytes))});
  item->setToolTip(2, item->text(2));
  item->setToolTip(3, item->text(3));
  if (!entry.recognised)
    for (int c = 0; c < 4; ++c) item->setForeground(c, QColor(200, 90, 0));
  return item;
}

}  // namespace

LineMonitor::LineMonitor(QWidget* parent) : QWidget(parent), view_(new QTreeWidget(this)) {
  view_->setColumnCount(4);
  view_->setHeaderLabels({"Time", "Command", "Detail", "Bytes"});
  view_->setRootIsDecorated(false);
  view_->setUniformRowHeights(true);
  view_->setAlternatingRowColors(true);
  view_->setFont(QFont("DejaVu Sans Mono", 9));
  view_->header()->setSectionResizeMode(QHeaderView::Interactive);
  view_->setColumnWidth(0, 110);
  view_->setColumnWidth(1, 220);
  view_->setColumnWidth(2, 320);

  auto* clearButton = new QPushButton("Clear", this);
  auto* saveButton = new QPushButton("Save...", this);
  connect(clearButton, &QPushButton::clicked, this, &LineMonitor::clear);
  connect(saveButton, &QPushButton::clicked, this, &LineMonitor::save);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(clearButton);
  buttons->addWidget(saveButton);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  layout->addLayout(buttons);
}

void LineMonitor::append(const std::vector<MonitorEntry>& entries) {
  if (entries.empty()) return;
  for (const MonitorEntry& entry : entries) {
    entries_.push_back(entry);
    view_->addTopLevelItem(itemFor(entry));
  }
  while (entries_.size() > kMaxEntries) {
    entries_.pop_front();
    delete view_->takeTopLevelItem(0);
  }
  view_->scrollToBottom();
}

void LineMonitor::clear() {
  entries_.clear();
  view_->clear();
}

QString LineMonitor::text() const {
  QString out;
  for (const MonitorEntry& entry : entries_)
    out += QString::fromStdString(formatEntry(entry)) + '\n';
  return out;
}

bool LineMonitor::saveTo(const QString& path, QString& error) const {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
    error = file.errorString();
    return false;
  }
  QByteArray data = text().toUtf8();
  if (file.write(data) != data.size()) {
    error = file.errorString();
    return false;
  }
  return true;
}

void LineMonitor::save() {
  QString path = QFileDialog::getSaveFileName(this, "Save line monitor", "line-monitor.txt",
                                              "Text files (*.txt);;All files (*)");
  if (path.isEmpty()) return;
  QString error;
  if (!saveTo(path, error)) QMessageBox::warning(this, "Save line monitor", error);
}

}  // namespace vdisplay
