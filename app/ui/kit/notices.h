#pragma once
// Notices (inline banners), empty states, accent icons and the birthday hat.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QMargins>
#include <functional>
#include <optional>

class QScrollArea;

namespace kivo::ui {

class Label;
class IconView;
class KitIconButton;

enum class NoticeTone { warning, error, success };
// "NoticeTone." followed by the value's name.
KIVO_APP_EXPORT QString toString(NoticeTone tone);

class KIVO_APP_EXPORT Notice : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QString message;  // lines separated by "\n"; each a translation key or plain text
    NoticeTone tone = NoticeTone::warning;
    std::function<void()> onRetry;
    QWidget* action = nullptr;  // owned by the notice
    std::optional<QMargins> margin;
  };
  explicit Notice(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }

  // The tone's colour in the theme that applies here.
  QColor colour() const;
  // The message as shown (each line translated when it is a key).
  QString shownText() const;
  KitIconButton* retryButton() const { return retry_; }
  IconView* toneIcon() const { return icon_; }
  QWidget* box() const { return box_; }

 protected:
  void environmentChanged() override;

 private:
  Params params_;
  QWidget* box_;
  IconView* icon_;
  Label* text_;
  KitIconButton* retry_;
  bool hiddenWhileEmpty_ = false;
};

class KIVO_APP_EXPORT EmptyState : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QString title;
    QString message;
    QString icon = QStringLiteral("inbox");
    bool search = false;
    QWidget* action = nullptr;  // owned by the empty state
  };
  explicit EmptyState(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }

  // Mobile form only: the search illustration is shown.
  bool searchLook() const;
  // Mobile form only: the window is less than 480 high.
  bool compactForm() const;
  // The glyph in the disc (desktop form).
  QString shownGlyph() const;
  Label* titleLabel() const { return title_; }
  Label* messageLabel() const { return message_; }
  QWidget* illustration() const { return illustration_; }
  QWidget* badge() const { return badge_; }
  IconView* glyphView() const { return glyph_; }
  QWidget* disc() const { return disc_; }
  QSize sizeHint() const override;

 protected:
  void environmentChanged() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  Params params_;
  QScrollArea* scroll_;
  QWidget* column_ = nullptr;
  QWidget* disc_ = nullptr;
  IconView* glyph_ = nullptr;
  QWidget* illustration_ = nullptr;
  QWidget* badge_ = nullptr;
  Label* title_ = nullptr;
  Label* message_ = nullptr;
  bool builtDesktop_ = false;
  bool built_ = false;
  bool builtCompact_ = false;
};

class KIVO_APP_EXPORT AccentIcon : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QString icon = QStringLiteral("bookmark");
    QColor color = QColor::fromRgba(0xFFB58028);
    qreal size = 44;
  };
  explicit AccentIcon(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  QSize sizeHint() const override;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  Params params_;
};

// Paints the party hat an avatar wears on the person's birthday, on a 24-unit
// grid scaled to `rect`'s width.
KIVO_APP_EXPORT void paintBirthdayHat(QPainter* painter, const QRectF& rect);

class KIVO_APP_EXPORT BirthdayHat : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace kivo::ui
