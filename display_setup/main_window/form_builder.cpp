// SPDX-License-Identifier: MIT
#include "form_builder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <string_view>

#include "group_box.h"
#include "keyboard_controls.h"
#include "radio_group.h"
#include "status_panels.h"

namespace skarnel::form {
namespace {

// Faces tried in turn for a named face that may be missing. The narrow sans
// keeps the captions inside their fixed button sizes at 13 px.
QStringList NearestFaces(const QString& face) {
  if (face == QLatin1String("MS Sans Serif")) {
    return {face, "Microsoft Sans Serif", "Liberation Sans Narrow", "Arial"};
  }
  if (face == QLatin1String("Courier New")) return {face, "Liberation Mono"};
  if (face == QString::fromUtf8("宋体")) return {face, "SimSun", "WenQuanYi Micro Hei"};
  return {face};
}

// Only installed faces are named: a missing one would make the font matcher
// search substitutes for every script.
QStringList InstalledFaces(const QString& face) {
  static const QStringList families = QFontDatabase::families();
  QStringList installed;
  for (const QString& each : NearestFaces(face)) {
    if (families.contains(each, Qt::CaseInsensitive)) installed.append(each);
  }
  return installed.isEmpty() ? QStringList{face} : installed;
}

QFont NamedFont(const QString& face, int pixel_size) {
  QFont font;
  font.setFamilies(InstalledFaces(face));
  font.setPixelSize(pixel_size);
  return font;
}

QFont WindowFont(const Window& description) {
  return NamedFont(QString::fromUtf8(description.face), description.pixel_size);
}

// The font of a control of the given face whose container has `inherited`.
QFont FaceFont(Face face, const QFont& inherited) {
  if (face == Face::kBold) {
    QFont bold = inherited;
    bold.setBold(true);
    return bold;
  }
  if (const auto named = FaceOf(face)) {
    return NamedFont(QString::fromUtf8(named->name), named->pixel_size);
  }
  return inherited;
}

QColor ColourValue(Colour colour) {
  if (const auto fixed = FixedColour(colour)) return {fixed->red, fixed->green, fixed->blue};
  const QPalette system = QApplication::palette();
  switch (colour) {
    case Colour::kButtonFace:
      return system.color(QPalette::Button);
    case Colour::kWindowText:
      return system.color(QPalette::WindowText);
    default:
      break;
  }
  return {};
}

QWidget* CreateWidget(const Control& row, QWidget* parent) {
  const QString caption = QString::fromUtf8(row.caption);
  const QStringList items = ItemList(row.start.items);
  const bool checked = row.start.flags & kChecked;
  switch (row.kind) {
    case Kind::kPanel: {
      auto* panel = new QFrame(parent);
      panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
      return panel;
    }
    case Kind::kGroupBox:
      return new GroupBox(caption, parent);
    case Kind::kButton: {
      auto* button = new PushButton(caption, parent);
      button->setAutoDefault(false);
      return button;
    }
    case Kind::kLabel: {
      auto* label = new QLabel(caption, parent);
      label->setTextFormat(Qt::PlainText);
      return label;
    }
    case Kind::kComboBox: {
      auto* list = new QComboBox(parent);
      list->addItems(items);
      list->setCurrentIndex(row.start.selected);
      return list;
    }
    case Kind::kMemo: {
      // The text comes last, in FillMemo, so that it is laid out once.
      auto* memo = new MemoEdit(parent);
      memo->setLineWrapMode(QPlainTextEdit::NoWrap);
      memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      return memo;
    }
    case Kind::kCheckBox: {
      auto* box = new QCheckBox(caption, parent);
      box->setChecked(checked);
      return box;
    }
    case Kind::kRadioGroup: {
      auto* group = new RadioGroup(caption, items, parent);
      group->SetItemIndex(row.start.selected);
      return group;
    }
    case Kind::kRadioButton: {
      auto* button = new QRadioButton(caption, parent);
      button->setChecked(checked);
      return button;
    }
    case Kind::kStatusBar:
      return new StatusPanels(kStatusPanelWidths, parent);
  }
  return nullptr;
}

// Text of disabled controls on a container of its own colour: the system's
// pale grey text is barely readable on sky blue.
constexpr QColor kDisabledText(96, 96, 96);

void ApplyLook(QWidget& widget, const Look& look) {
  QPalette palette = widget.palette();
  if (look.background != Colour::kParent) {
    widget.setAutoFillBackground(true);
    palette.setColor(QPalette::Window, ColourValue(look.background));
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
      palette.setColor(QPalette::Disabled, role, kDisabledText);
    }
  }
  if (look.text != Colour::kParent) {
    const QColor text = ColourValue(look.text);
    // Disabled controls keep the style's dimmed text.
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
      palette.setColor(QPalette::Active, role, text);
      palette.setColor(QPalette::Inactive, role, text);
    }
  }
  widget.setPalette(palette);
  if (look.face != Face::kParent) widget.setFont(FaceFont(look.face, widget.font()));
}

// Push buttons draw their captions in the system's button-text colour, as the
// platform's own push buttons do whatever their font colour: grey captions
// would read as disabled buttons.
void KeepButtonText(QWidget& button) {
  QPalette palette = button.palette();
  const QColor text = QApplication::palette().color(QPalette::ButtonText);
  palette.setColor(QPalette::Active, QPalette::ButtonText, text);
  palette.setColor(QPalette::Inactive, QPalette::ButtonText, text);
  button.setPalette(palette);
}

// A flat, read-only memo in its container's colour. Its lines take the
// largest pixel size, up to the container's, at which all of them fit its
// height: a face taller than the designed one would cut the last line.
void MakeNote(QPlainTextEdit& memo, const Control& row) {
  memo.setReadOnly(true);
  memo.setFrameShape(QFrame::NoFrame);
  memo.setLineWrapMode(QPlainTextEdit::WidgetWidth);
  constexpr int kMargin = 1;
  memo.document()->setDocumentMargin(kMargin);
  QPalette palette = memo.palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Window));
  memo.setPalette(palette);
  const auto lines = static_cast<int>(ItemList(row.start.items).size());
  QFont font = memo.font();
  while (font.pixelSize() > 1 &&
         kMargin + lines * QFontMetrics(font).lineSpacing() > row.rect.height) {
    font.setPixelSize(font.pixelSize() - 1);
  }
  memo.setFont(font);
}

void FillMemo(QPlainTextEdit& memo, const Control& row) {
  memo.setPlainText(ItemList(row.start.items).join('\n'));
}

QWidget* BuildControl(const Control& row, QWidget* parent) {
  QWidget* widget = CreateWidget(row, parent);
  widget->setObjectName(QString::fromUtf8(row.name));
  ApplyLook(*widget, row.look);
  if (row.kind == Kind::kButton) KeepButtonText(*widget);
  if (row.start.flags & kNote) MakeNote(static_cast<QPlainTextEdit&>(*widget), row);
  if (row.kind == Kind::kMemo) FillMemo(static_cast<QPlainTextEdit&>(*widget), row);
  widget->setGeometry(row.rect.left, row.rect.top, row.rect.width, row.rect.height);
  if (auto* group = dynamic_cast<RadioGroup*>(widget)) group->Arrange();
  if (auto* bar = dynamic_cast<StatusPanels*>(widget)) bar->Arrange();
  if (row.start.flags & kHidden) widget->hide();
  if (row.start.flags & kDisabled) widget->setEnabled(false);
  return widget;
}

// The window's tab chain (TabOrder); a radio group takes the focus on its
// choices.
void ChainFocus(const Window& description, const QHash<QString, QWidget*>& controls) {
  QWidget* previous = nullptr;
  auto append = [&previous](QWidget* next) {
    if (previous) QWidget::setTabOrder(previous, next);
    previous = next;
  };
  for (const char* name : TabOrder(description)) {
    QWidget* widget = controls.value(QString::fromUtf8(name));
    if (auto* group = dynamic_cast<RadioGroup*>(widget)) {
      for (QRadioButton* choice : group->Buttons()) append(choice);
    } else {
      append(widget);
    }
  }
}

}  // namespace

void LoadFaces(const Window& description) {
  const QFont window_font = WindowFont(description);
  for (Face face : FacesUsed(description)) QFontMetrics(FaceFont(face, window_font)).height();
}

QStringList ItemList(const char* items) {
  QStringList list;
  for (const std::string_view item : SplitItems(items)) {
    list.append(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
  }
  return list;
}

QHash<QString, QWidget*> BuildForm(QWidget& window, const Window& description) {
  window.setWindowTitle(QString::fromUtf8(description.caption));
  window.setFont(WindowFont(description));
  window.move(description.left, description.top);
  window.setFixedSize(description.width, description.height);

  QHash<QString, QWidget*> controls;
  for (const Control& row : description.controls) {
    QWidget* widget = BuildControl(row, &window);
    controls.insert(widget->objectName(), widget);
    if (const Container* container = FindContainer(description, row.name)) {
      for (const Control& child : container->controls) {
        QWidget* child_widget = BuildControl(child, widget);
        controls.insert(child_widget->objectName(), child_widget);
      }
    }
  }
  ChainFocus(description, controls);
  return controls;
}

}  // namespace skarnel::form
