#pragma once
// Cards: the outlined surface most kit content sits on, and its heading.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QMargins>

namespace kivo::ui {

class Label;

// The scope a card puts above its content; it carries nothing.
class KIVO_APP_EXPORT CardScope : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
};

class KIVO_APP_EXPORT KivoCard : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QWidget* child = nullptr;  // owned by the card
    QMargins padding;
  };
  explicit KivoCard(Params params, QWidget* parent = nullptr);
  // A new child replaces (and deletes) the old one; the same child keeps its state.
  void setParams(const Params& params);
  const Params& params() const { return params_; }
  CardScope* scope() const { return scope_; }
  // Gives the child back to the caller (the card no longer owns it).
  QWidget* takeChild();

  // True when a card lies above `widget`.
  static bool contains(const QWidget* widget);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Params params_;
  CardScope* scope_;
};

class KIVO_APP_EXPORT KivoCardHeader : public KitWidget {
  Q_OBJECT
 public:
  explicit KivoCardHeader(const QString& title, QWidget* parent = nullptr);
  void setTitle(const QString& title);
  Label* titleLabel() const { return title_; }

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  Label* title_;
};

}  // namespace kivo::ui
