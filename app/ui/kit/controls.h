#pragma once
// The kit's basic controls. Pages and the kit's containers recognise them by
// type (a button's text key marks an add action; a list tile takes the
// paddings of the section it stands in), so screens use these rather than
// plain Qt buttons.
#include "app_export.h"
#include "ui/theme/theme.h"

#include <QAbstractButton>

namespace kivo::ui {

// Base of the self-painted kit controls: repaints and re-measures when the
// theme or layout environment changes.
class KIVO_APP_EXPORT KitControl : public QAbstractButton {
  Q_OBJECT
 public:
  explicit KitControl(QWidget* parent = nullptr);
  const Theme& theme() const { return Theme::of(this); }

 protected:
  bool event(QEvent* e) override;
  void paintFocusRing(QPainter* p, const QRectF& r, qreal radius) const;
  bool hovered_ = false;
};

class KIVO_APP_EXPORT KitButton : public KitControl {
  Q_OBJECT
 public:
  enum class Variant { Text, Outlined, Filled, Elevated };
  struct Params {
    Variant variant = Variant::Text;
    QString labelKey;  // shown through the translations
    QString label;     // shown as is when there is no key
    QString icon;      // glyph name before the label
    bool destructive = false;
    QColor foreground;        // label and icon colour; default by variant
    qreal iconSize = 0;       // 0: 1.4 times the text size
    bool iconAfterLabel = false;
    // A text button standing in running content as a link: no padding at
    // its sides, its content at its start (so its text lines up with the
    // texts and fields above and below), underlined while hovered.
    bool link = false;
  };
  explicit KitButton(Params params, QWidget* parent = nullptr);
  KitButton(const QString& labelKey, Variant variant, QWidget* parent = nullptr);

  const Params& params() const { return params_; }
  void setParams(const Params& params);
  QString textKey() const { return params_.labelKey; }
  Variant variant() const { return params_.variant; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  // Where the icon and label are drawn.
  QRectF contentRect() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  const ButtonStyle& style() const;
  QMargins padding() const;
  qreal contentWidth() const;
  QString shownText() const;
  qreal iconExtent() const;
  Params params_;
};

class KIVO_APP_EXPORT KitIconButton : public KitControl {
  Q_OBJECT
 public:
  struct Params {
    QString icon;
    QString tooltipKey;  // tooltip and accessible name, through the translations
    QColor color;        // default: the theme's icon colour
    qreal iconSize = 0;  // 0: the theme's icon size
    qint64 badge = 0;    // a count badge over the icon (`icon_badge`); none at 0
  };
  explicit KitIconButton(Params params, QWidget* parent = nullptr);
  const Params& params() const { return params_; }
  void setParams(const Params& params);
  QSize sizeHint() const override;
  // Pressed through a stand-in elsewhere (the shell's bar holds `anchor`
  // while this one is hidden); clicks by default.
  virtual void pressFrom(QWidget* anchor);

 Q_SIGNALS:
  // New parameters were applied (a stand-in elsewhere follows them).
  void paramsChanged();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Params params_;
};

class KIVO_APP_EXPORT KitChip : public KitControl {
  Q_OBJECT
 public:
  struct Params {
    QString label;
    bool selected = false;
    QString icon;
  };
  explicit KitChip(Params params, QWidget* parent = nullptr);
  const Params& params() const { return params_; }
  void setParams(const Params& params);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void nextCheckState() override;

 private:
  Params params_;
};

}  // namespace kivo::ui
