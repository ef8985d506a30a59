#pragma once
// Pieces of the procurement views that other business pages show too: the
// medium date text and the small coloured tag.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QColor>
#include <QString>

namespace kivo::ui {
class Label;
}

namespace kivo::procurement_widgets {

// An ISO date or date-time as the local date in the locale's medium form
// (ICU skeleton "yMMMd": "Mar 5, 2024" in en_US, "5 Mar 2024" in en_GB);
// "—" when empty or unreadable.
KIVO_APP_EXPORT QString procurementDate(const QString& text);

}  // namespace kivo::procurement_widgets

namespace kivo::procurement {

// A small rounded tag: the text at 11 px in `colour` over the same colour
// at 8 % opacity, corner radius 3.
class KIVO_APP_EXPORT ProcurementTag : public ui::KitWidget {
  Q_OBJECT
 public:
  ProcurementTag(const QString& text, const QColor& colour, QWidget* parent = nullptr);
  QString text() const;
  QColor colour() const { return colour_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  QColor colour_;
  ui::Label* label_;
};

}  // namespace kivo::procurement
