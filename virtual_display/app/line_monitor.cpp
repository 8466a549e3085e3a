// SPDX-License-Identifier: MIT
#include "line_monitor.h"
#include "log_line.h"

#include <QAbstractTableModel>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace vdisplay {

// The entries as rows of four columns. Cells are made when the view asks for
// them, so memory follows the entries kept, not the entries received.
class MonitorModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Cells of a table have no children, so a valid parent has no rows; a tree view asks this for
  // each row it shows.
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : 4;
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    static const char* const kHeaders[] = {"Time", "Command", "Detail", "Bytes"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 3)
      return {};
    return QString(kHeaders[section]);
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const MonitorEntry& entry = entries_[static_cast<size_t>(index.row())];
    // An invalid QVariant leaves the view's default text colour; only entries that were not
    // recognised are coloured.
    if (role == Qt::ForegroundRole)
      return entry.recognised ? QVariant() : QVariant(QColor(200, 90, 0));
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    // Detail and Bytes alone get a tooltip, the same full text as the cell, for when the column
    // cuts it off.
    if (role == Qt::ToolTipRole && index.column() < 2) return {};
    switch (index.column()) {
      case 0:
        return QString::fromStdString(log_line::TimeStamp(entry.time));
      case 1:
        return QString::fromStdString(entry.name);
      case 2:
        return QString::fromStdString(entry.detail);
      default:
        return QString::fromStdString(log_line::HexBytes(entry.bytes));
    }
  }

  // Slides the window of kept entries: the oldest rows go first, then the new ones are added, so
  // the deque does not exceed limit. With 19,990 entries kept, a limit of 20,000 and a batch of
  // 30, total is 20,020, so 20 rows are dropped and the batch becomes rows 19,970 to 19,999.
  void Append(const std::vector<MonitorEntry>& entries, size_t limit) {
    if (entries.empty()) return;
    const size_t taken = std::min(entries.size(), limit);
    const size_t total = entries_.size() + taken;
    const size_t dropped = total > limit ? total - limit : 0;  // at most entries_.size()
    if (dropped > 0) {
      // Qt takes an inclusive last row, hence the - 1, and needs the begin call before the deque
      // changes and the end call after it. With nothing dropped the last row would be -1, so the
      // step is skipped.
      beginRemoveRows({}, 0, static_cast<int>(dropped) - 1);
      entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(dropped));
      endRemoveRows();
    }
    // Counted after the removal, since the new rows are numbered from the shortened deque.
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(taken) - 1);
    // Taken from the end of the batch, so a batch of 25,000 loses its first 5,000 entries here,
    // and all rows kept before are already gone.
    entries_.insert(entries_.end(), entries.end() - static_cast<std::ptrdiff_t>(taken),
                    entries.end());
    endInsertRows();
  }
  void Clear() {
    // A reset makes the view forget its rows, selection and scroll position together, and also
    // works on an empty model.
    beginResetModel();
    entries_.clear();
    endResetModel();
  }
  const std::deque<MonitorEntry>& Entries() const { return entries_; }

 private:
  std::deque<MonitorEntry> entries_;
};

// The model and the view are children of this widget, so Qt deletes them with it and the raw
// pointers need no cleanup.
LineMonitor::LineMonitor(QWidget* parent)
    : QWidget(parent), model_(new MonitorModel(this)), view_(new QTreeView(this)) {
  view_->setModel(model_);
  view_->setRootIsDecorated(false);
  // The view can then measure one row instead of up to kMaxEntries of them.
  view_->setUniformRowHeights(true);
  view_->setAlternatingRowColors(true);
  view_->setFont(QFont("DejaVu Sans Mono", 9));
  view_->header()->setSectionResizeMode(QHeaderView::Interactive);
  view_->header()->setStretchLastSection(true);
  view_->setColumnWidth(0, 110);
  view_->setColumnWidth(1, 220);
  view_->setColumnWidth(2, 320);

  auto* clear_button = new QPushButton("Clear", this);
  auto* save_button = new QPushButton("Save...", this);
  connect(clear_button, &QPushButton::clicked, this, &LineMonitor::Clear);
  connect(save_button, &QPushButton::clicked, this, &LineMonitor::Save);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(clear_button);
  buttons->addWidget(save_button);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  layout->addLayout(buttons);
}

LineMonitor::~LineMonitor() = default;

void LineMonitor::Append(const std::vector<MonitorEntry>& entries) {
  if (entries.empty()) return;
  model_->Append(entries, kMaxEntries);
}

void LineMonitor::ScrollToBottom() {
  view_->scrollToBottom();
}

void LineMonitor::Clear() {
  model_->Clear();
}

const std::deque<MonitorEntry>& LineMonitor::Entries() const {
  return model_->Entries();
}

int LineMonitor::ShownRows() const {
  return model_->rowCount();
}

QString LineMonitor::Text() const {
  QString out;
  for (const MonitorEntry& entry : Entries())
    out += QString::fromStdString(FormatEntry(entry)) + '\n';
  return out;
}

// On false, error holds the reason; on true it is left as it was.
bool LineMonitor::SaveTo(const QString& path, QString& error) const {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
    error = file.errorString();
    return false;
  }
  // Converted before writing because write() counts bytes, not characters, and the two differ for
  // text beyond ASCII.
  QByteArray data = Text().toUtf8();
  if (file.write(data) != data.size()) {
    error = file.errorString();
    return false;
  }
  return true;
}

void LineMonitor::Save() {
  QString path = QFileDialog::getSaveFileName(this, "Save line monitor", "line-monitor.txt",
                                              "Text files (*.txt);;All files (*)");
  // The dialog returns an empty path when it is cancelled.
  if (path.isEmpty()) return;
  QString error;
  if (!SaveTo(path, error)) QMessageBox::warning(this, "Save line monitor", error);
}

}  // namespace vdisplay
