#pragma once
// The finance pages' section card and notice, and the message text of a
// finance failure; other business pages (my activities) build on them.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QString>

namespace kivo {
class Translations;
}

namespace kivo::ui {
class IconView;
class Label;
}  // namespace kivo::ui

namespace kivo::finance {

// A bordered, rounded section: the title (medium title style) with an
// optional trailing control on its row, the optional subtitle in small text
// under it, then the child; 20 below it.
class KIVO_APP_EXPORT FinanceSection : public ui::KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QString title;
    QString subtitle;
    QWidget* child = nullptr;     // owned
    QWidget* trailing = nullptr;  // owned
  };
  explicit FinanceSection(Params params, QWidget* parent = nullptr);
  ui::Label* titleLabel() const { return title_; }
  ui::Label* subtitleLabel() const { return subtitle_; }
  QWidget* child() const { return params_.child; }

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  Params params_;
  ui::Label* title_;
  ui::Label* subtitle_;
};

// A full-width notice with an information icon and the message passed
// through the translations (`orRaw`); `error` gives the error tone.
class KIVO_APP_EXPORT FinanceNotice : public ui::KitWidget {
  Q_OBJECT
 public:
  FinanceNotice(const QString& message, bool error, QWidget* parent = nullptr);
  QString shownText() const;
  bool error() const { return error_; }

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  QString message_;
  bool error_;
  ui::IconView* icon_;
  ui::Label* text_;
};

}  // namespace kivo::finance

namespace kivo::finance_documents {

// `message` itself when the translations hold no such key; else its
// translation with `arguments` (text arguments translated through `orRaw`
// first).
KIVO_APP_EXPORT QString financeMessage(const QString& message, const Translations& translations,
                                       const QCborMap& arguments = {});

}  // namespace kivo::finance_documents
