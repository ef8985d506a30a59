#pragma once
// The iCalendar import page (a modal page of the calendar settings): pick
// an ".ics" file, a calendar, a window of dates and a time zone; ask the
// server for a preview; tick the events to import; import them. It closes
// with the server's reply after an import; any other way it returns
// nothing. While a request runs it refuses the back and escape gestures.
//
// The file dialog and the date picker are seams: `setFilePicker` replaces
// the ".ics" dialog (tests script it), and dates come from
// `ui::DateTimePickers::instance()`.
#include "app_export.h"

#include <QAbstractListModel>
#include <QCborMap>
#include <QHash>
#include <QList>
#include <QListView>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>
#include <vector>

#include "ui/kit/kit_widget.h"

class QVBoxLayout;

namespace kivo {
class CalendarImportState;
class Session;
}  // namespace kivo

namespace kivo::ui {
class ContentCard;
class EmptyState;
class KitButton;
class KivoBusyBar;
class KivoInput;
class KivoPageBar;
class KivoSelect;
class Label;
class TextController;
}  // namespace kivo::ui

namespace kivo::features {

// The events of an import preview as one painted list over a model (a file
// may hold thousands): each row shows the title, the date label and a note
// (the time zone, "all day" or the duplicate mark, and "from series"), with
// a check box at its end. Duplicates are disabled. A click on a row or Space
// on the current row asks the page's state to tick or untick it; the box
// shows the state's selection, so a refused change leaves it as it was.
//
// Rows are read from the events' maps only when painted (or asked for), so
// building the list costs the same for 5 events or 5,000. The list has no
// scroll bar of its own: it is as tall as its rows and the page scrolls it;
// the keyboard's current row is kept in view by the enclosing scroll area.
// Assistive technology reads each row as a list item named by its title,
// described by its date and note, and checked when selected.
class KIVO_APP_EXPORT CalendarImportPreviewModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { KeyRole = Qt::UserRole + 1, DateRole, NoteRole, DuplicateRole };

  // Texts come from the translations of `context`'s scope.
  CalendarImportPreviewModel(CalendarImportState* state, QObject* context, QObject* parent = nullptr);

  // Reads the state again: a new preview resets the rows; otherwise the
  // check marks and the enabled rows are announced as changed (with the
  // texts too when `retranslate`).
  void refresh(bool retranslate = false);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Qt::CheckStateRole asks the state to tick or untick the row's event.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // The row of the event with `key`; -1 when none has it.
  int rowOf(const QString& key) const;
  bool checked(int row) const;
  // Asks the state to flip the row's mark (nothing for a disabled row).
  void toggle(int row);

  // One row's texts, read from its event when first asked for.
  struct Row {
    QString key;
    QString title;
    QString date;
    QString note;
    bool duplicate = false;
  };
  const Row& row(int row) const;

 private:
  QPointer<CalendarImportState> state_;
  QObject* context_;
  QList<QCborMap> events_;  // a shared copy of the state's list
  mutable std::vector<std::optional<Row>> rows_;
  mutable QHash<QString, int> rowOfKey_;  // filled on the first look-up
  mutable bool keysRead_ = false;
};

class KIVO_APP_EXPORT CalendarImportPreviewList : public QListView {
  Q_OBJECT
 public:
  explicit CalendarImportPreviewList(CalendarImportState* state, QWidget* parent = nullptr);

  CalendarImportPreviewModel* previewModel() const { return model_; }
  // Reads the state again, and the theme and text size (see the model's
  // `refresh`).
  void refresh(bool retranslate = false);

  // A row's box in the viewport, by its event's key (empty when none).
  QRect rowRect(const QString& key) const;
  int rowHeight() const { return rowHeight_; }
  std::optional<int> hoveredRow() const { return hovered_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

 private:
  int measureRow() const;
  int visibleHeight() const;
  void setHovered(std::optional<int> row);

  CalendarImportPreviewModel* model_;
  int rowHeight_ = 64;
  std::optional<int> hovered_;
  std::optional<int> pressed_;
};



class KIVO_APP_EXPORT CalendarImportScreen : public ui::KitWidget {
  Q_OBJECT
 public:
  // Asks for one ".ics" file over `context`: its path, or none when cancelled.
  using FilePicker = std::function<QCoro::Task<std::optional<QString>>(QWidget* context)>;

  explicit CalendarImportScreen(Session* session, QWidget* parent = nullptr);
  ~CalendarImportScreen() override;

  CalendarImportState* state() const { return state_; }
  // The preview's events ("calendar-import-events").
  CalendarImportPreviewList* previewList() const { return events_; }

  // Replaces the system's ".ics" dialog (none: the system's again).
  static void setFilePicker(FilePicker picker);

 protected:
  void environmentChanged() override;
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  void rebuildCalendars();
  void rebuildReview();
  void pickFile();
  void pickDate(bool from);
  void runImport();

  CalendarImportState* state_;
  ui::KivoPageBar* bar_;
  ui::KivoBusyBar* busyBar_;
  ui::ContentCard* intro_;
  ui::Label* introText_;
  ui::ContentCard* fileCard_;
  ui::KitButton* fileButton_;
  ui::Label* noCalendars_;
  ui::KivoSelect* calendarSelect_;
  QList<qint64> selectIds_;
  ui::KitButton* fromButton_;
  ui::KitButton* throughButton_;
  ui::TextController* timezone_;
  ui::KivoInput* timezoneInput_;
  ui::Label* timezoneHint_;
  ui::ContentCard* selectedCard_;
  ui::Label* selectedName_;
  ui::Label* selectedLine_;
  ui::KitButton* change_;
  ui::Label* error_;
  ui::KitButton* preview_;
  ui::ContentCard* reviewCard_;
  ui::Label* summary_;
  ui::EmptyState* noEvents_;
  QWidget* warnings_;
  QVBoxLayout* warningsLayout_;
  ui::KitButton* selectAll_;
  CalendarImportPreviewList* events_;
  ui::KitButton* import_;
  QWidget* errorBox_;
  QWidget* previewBox_;
  QWidget* importBox_;
  bool lockedInput_ = false;
  bool retranslate_ = false;
};

}  // namespace kivo::features
