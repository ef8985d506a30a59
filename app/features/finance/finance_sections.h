#pragma once
// The finance screens' page pieces that other areas reuse: a bordered
// section card with a title (and an optional trailing control), an
// optional subtitle and a child; and a full-width notice with an
// information icon whose message is a translation key or a server's text
// (shown through Translations::orRaw), in error or informational colours.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

namespace kivo::ui {
class IconView;
class Label;
}  // namespace kivo::ui

namespace kivo::finance {

class KIVO_APP_EXPORT FinanceSection : public ui::KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QString title;     // shown as given
    QString subtitle;  // empty: none
    QWidget* child = nullptr;     // owned by the section
    QWidget* trailing = nullptr;  // on the title row; owned by the section
  };
  explicit FinanceSection(Params params, QWidget* parent = nullptr);
  ui::Label* titleLabel() const { return title_; }
  ui::Label* subtitleLabel() const { return subtitle_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void environmentChanged() override;

 private:
  ui::Label* title_ = nullptr;
  ui::Label* subtitle_ = nullptr;
};

class KIVO_APP_EXPORT FinanceNotice : public ui::KitWidget {
  Q_OBJECT
 public:
  FinanceNotice(QString message, bool error, QWidget* parent = nullptr);
  void setMessage(const QString& message, bool error);
  QString shownText() const;
  bool error() const { return error_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void environmentChanged() override;

 private:
  void retranslate();
  QString message_;
  bool error_;
  ui::IconView* icon_ = nullptr;
  ui::Label* text_ = nullptr;
};

}  // namespace kivo::finance
