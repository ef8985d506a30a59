#pragma once
// The event editor's form: its titled cards and the controls in them, kept
// in step with a `CalendarEditorState`. Inputs persist (typing never loses
// focus); the parts that follow lists (swatches, weekday chips, search rows,
// attendee chips, select options) are rebuilt only when what they show
// changed.
#include "app_export.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_widget.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <functional>

class QBoxLayout;
class QVBoxLayout;

namespace kivo {
class CalendarEditorState;
}

namespace kivo::ui {
class FlowLayout;
class IconView;
class KitListTile;
class KivoBusyBar;
class KivoInput;
class KivoSelect;
class Label;
class TextController;
}  // namespace kivo::ui

namespace kivo::features {

// A titled card of the editor: surface colour, 18-px corners and margin,
// a head row (the icon on a 9 % tint of the accent, then the title) and the
// children 18 px below, stretched to the card's width.
class KIVO_APP_EXPORT CalendarEventSection : public ui::KitWidget {
  Q_OBJECT
 public:
  CalendarEventSection(const QString& titleKey, const QString& icon, const QColor& accent, QWidget* parent = nullptr);
  QVBoxLayout* body() const { return body_; }
  ui::Label* titleLabel() const { return title_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void environmentChanged() override;

 private:
  QString titleKey_;
  QColor accent_;
  ui::Label* title_;
  QWidget* iconBox_;
  QVBoxLayout* body_;
};

// One colour swatch: a 28-px circle, ringed and marked while chosen.
class KIVO_APP_EXPORT CalendarColorSwatch : public ui::KitControl {
  Q_OBJECT
 public:
  CalendarColorSwatch(const QString& value, const QColor& colour, QWidget* parent = nullptr);
  QString value() const { return value_; }
  QColor colour() const { return colour_; }
  void setChosen(bool chosen);
  bool chosen() const { return isChecked(); }
  QSize sizeHint() const override { return {28, 28}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void nextCheckState() override {}

 private:
  QString value_;
  QColor colour_;
};

class KIVO_APP_EXPORT CalendarEditorForm : public ui::KitWidget {
  Q_OBJECT
 public:
  CalendarEditorForm(CalendarEditorState* state, std::function<void(bool isStart)> chooseTime,
                     QWidget* parent = nullptr);
  // Brings every control in step with the state.
  void sync();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildDetails();
  QWidget* buildDateTime();
  QWidget* buildPlace();
  QWidget* buildNotes();
  void syncText(ui::TextController* controller, const QString& text);
  void syncSwatches();
  void syncWeekdays();
  void syncResults();
  void syncAttendees();
  void syncSelects();
  void placeChoosers();
  ui::Label* note(const QString& name, QWidget* parent);
  ui::Label* fieldLabel(const QString& key, const QString& name, QWidget* parent);

  CalendarEditorState* state_;
  std::function<void(bool)> chooseTime_;
  bool syncing_ = false;

  ui::Label* error_ = nullptr;
  ui::Label* intro_ = nullptr;
  QVBoxLayout* column_ = nullptr;

  ui::TextController* titleText_;
  ui::TextController* descriptionText_;
  ui::TextController* locationText_;
  ui::TextController* untilText_;
  ui::TextController* searchText_;
  ui::KivoInput* titleInput_ = nullptr;
  ui::KivoInput* descriptionInput_ = nullptr;
  ui::KivoInput* locationInput_ = nullptr;
  ui::KivoInput* untilInput_ = nullptr;
  ui::KivoInput* searchInput_ = nullptr;

  QWidget* calendarBlock_ = nullptr;
  ui::KivoSelect* calendarSelect_ = nullptr;
  QWidget* colourBlock_ = nullptr;
  QWidget* swatchWrap_ = nullptr;
  ui::Label* colourSeries_ = nullptr;

  CalendarEventSection* dateCard_ = nullptr;
  ui::KitListTile* allDay_ = nullptr;
  QWidget* choosers_ = nullptr;
  QBoxLayout* choosersLayout_ = nullptr;
  ui::Label* startLabel_ = nullptr;
  ui::Label* endLabel_ = nullptr;
  ui::KitButton* startButton_ = nullptr;
  ui::KitButton* endButton_ = nullptr;
  ui::Label* zoneNote_ = nullptr;
  QWidget* seriesBlock_ = nullptr;
  ui::KitListTile* meeting_ = nullptr;
  ui::KivoSelect* entrySelect_ = nullptr;
  ui::KivoSelect* repeatSelect_ = nullptr;
  ui::Label* recurrenceKept_ = nullptr;
  QWidget* recurrenceBlock_ = nullptr;
  QWidget* weekdayWrap_ = nullptr;
  ui::Label* reminderLabel_ = nullptr;
  ui::KivoSelect* reminderSelect_ = nullptr;

  ui::KitButton* checkRooms_ = nullptr;
  ui::KivoSelect* roomSelect_ = nullptr;
  ui::Label* roomNote_ = nullptr;
  QWidget* attendeeBlock_ = nullptr;
  ui::KivoBusyBar* searchBusy_ = nullptr;
  QWidget* resultList_ = nullptr;
  QWidget* attendeeWrap_ = nullptr;
  ui::Label* attendeesKept_ = nullptr;

  // What each rebuilt part showed last.
  QHash<QString, QString> shown_;
};

}  // namespace kivo::features
