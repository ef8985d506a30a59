#pragma once
// List tiles: a row with an optional leading glyph, a title, an optional
// subtitle and a trailing part, in plain, switch, checkbox and radio forms,
// and the expansion tile that shows its children below when opened.
#include "app_export.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_widget.h"

#include <QMargins>

namespace kivo::ui {

// Default content padding of the list tiles inside it (an info section sets
// 20 horizontally and 0 vertically).
class KIVO_APP_EXPORT ListTileDefaults : public QWidget {
  Q_OBJECT
 public:
  explicit ListTileDefaults(QMargins contentPadding, QWidget* parent = nullptr)
      : QWidget(parent), padding_(contentPadding) {}
  QMargins contentPadding() const { return padding_; }

 private:
  QMargins padding_;
};

class KIVO_APP_EXPORT KitListTile : public KitControl {
  Q_OBJECT
 public:
  enum class Variant { Plain, Switch, Checkbox, Radio, Expansion };
  struct Params {
    QString title;
    QString subtitle;
    QString leadingIcon;
    Variant variant = Variant::Plain;
    bool checked = false;  // switch, checkbox, radio; opened for expansion
    QString trailingText;  // plain tiles: a short value after the title
  };
  explicit KitListTile(Params params, QWidget* parent = nullptr);
  const Params& params() const { return params_; }
  void setParams(const Params& params);
  Variant variant() const { return params_.variant; }
  QMargins contentPadding() const;

  // A widget at the trailing edge of a plain tile (a row of buttons, a tag),
  // owned by the tile; a new one replaces (and deletes) the old one.
  void setTrailing(QWidget* trailing);
  QWidget* trailing() const { return trailing_; }
  // Gives the trailing widget back to the caller.
  QWidget* takeTrailing();

  // The title and subtitle wrap: the tile's height follows its width.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

  // Where the title and the subtitle (empty rect when none) are drawn.
  QRect titleRect() const { return textRects(width(), height()).first; }
  QRect subtitleRect() const { return textRects(width(), height()).second; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void nextCheckState() override;
  void resizeEvent(QResizeEvent*) override;
  bool event(QEvent* e) override;

 private:
  void paintIndicator(QPainter* p, const QRectF& box) const;
  void placeTrailing();
  // The width left to the title and subtitle in a tile `width` wide, and
  // where that column starts.
  std::pair<int, int> textColumn(int width) const;
  std::pair<QRect, QRect> textRects(int width, int height) const;
  Params params_;
  QWidget* trailing_ = nullptr;
};

// An expansion tile: a header tile and the children shown while open.
class KIVO_APP_EXPORT KitExpansionTile : public KitWidget {
  Q_OBJECT
 public:
  KitExpansionTile(const QString& title, QWidget* parent = nullptr);
  KitListTile* header() const { return header_; }
  void addChild(QWidget* child);
  bool isExpanded() const;
  void setExpanded(bool expanded);

 Q_SIGNALS:
  void expansionChanged(bool expanded);

 private:
  KitListTile* header_;
  QWidget* body_;
};

}  // namespace kivo::ui
