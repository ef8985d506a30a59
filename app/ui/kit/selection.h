#pragma once
// The data of the kit's choice controls (comboboxes, lookups, selects and
// picker fields): one choice is a `KivoOption`, the optional action row at
// the foot of a choice list a `KivoSelectFooter`. Rows of a choice list are
// painted from this data by a delegate; they are never widgets.
#include "app_export.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>

class QPainter;
class QWidget;

namespace kivo::ui {

// A small picture drawn inside a painted row or in a field's prefix box: an
// avatar, a glyph, a pixmap, or a widget rendered in place. The painter's
// pen holds the row's text colour and its font the row's font. Copies share
// the drawing function.
class KIVO_APP_EXPORT KivoVisual {
 public:
  using Paint = std::function<void(QPainter* painter, const QRectF& box)>;
  KivoVisual() = default;
  explicit KivoVisual(Paint paint);

  // A glyph of the icon font, in `color` (the pen's colour when invalid).
  static KivoVisual glyph(const QString& name, const QColor& color = {});
  // A pixmap scaled into the box, keeping its aspect ratio.
  static KivoVisual pixmap(const QPixmap& pixmap);
  // `widget` rendered into the box with the row's font and text colour. The
  // widget is not shown and stays its owner's; nothing is drawn once it is gone.
  static KivoVisual widget(QWidget* widget);

  explicit operator bool() const { return bool(paint_); }
  void paint(QPainter* painter, const QRectF& box) const;
  // The same drawing function (copies of one visual).
  bool sameAs(const KivoVisual& other) const { return paint_ == other.paint_; }

 private:
  std::shared_ptr<const Paint> paint_;
};

// One choice. Values are compared by QVariant equality; an invalid QVariant
// is the absent value (the "none" entry of a select).
struct KIVO_APP_EXPORT KivoOption {
  QVariant value;
  QString key;      // found by automation (the row's key)
  QString label;    // row text, field text once chosen, what local filters match
  QString meta;     // secondary text at the row's right end
  KivoVisual leading;  // 20 x 20 picture before the label; the field's prefix once chosen
  KivoVisual child;    // drawn instead of the label text in the row
  bool disabled = false;
};

// The rows of a choice list: a list of options, or a filtered view of one
// (some rows of a base list, after a few leading entries such as a none
// entry) that copies no option, so that narrowing 50,000 options costs an
// index per match. Converts from QList<KivoOption>; copies share the data.
class KIVO_APP_EXPORT KivoOptionList {
 public:
  KivoOptionList() = default;
  KivoOptionList(QList<KivoOption> options) : base_(std::move(options)) {}  // NOLINT: implicit by design
  KivoOptionList(std::initializer_list<KivoOption> options) : base_(options) {}
  // `head`, then the options of `base` at `rows` (every option of `base`
  // when `rows` is absent), in that order.
  static KivoOptionList view(const QList<KivoOption>& base, std::optional<QList<int>> rows,
                             QList<KivoOption> head = {});

  qsizetype size() const { return head_.size() + (rows_ ? rows_->size() : base_.size()); }
  bool isEmpty() const { return size() == 0; }
  const KivoOption& at(qsizetype i) const {
    if (i < head_.size()) return head_[i];
    i -= head_.size();
    return base_[rows_ ? (*rows_)[i] : i];
  }
  const KivoOption& operator[](qsizetype i) const { return at(i); }
  const KivoOption& first() const { return at(0); }
  const KivoOption& last() const { return at(size() - 1); }
  // Both hold the very same data (no comparison of options).
  bool sharesWith(const KivoOptionList& other) const;
  // Both show the same rows of the same data: shared, or views of one base
  // list with equal row indices (compared as numbers, not as options).
  bool sameRowsAs(const KivoOptionList& other) const;
  QList<KivoOption> toList() const;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = KivoOption;
    using difference_type = qsizetype;
    using pointer = const KivoOption*;
    using reference = const KivoOption&;
    const_iterator(const KivoOptionList* list, qsizetype i) : list_(list), i_(i) {}
    reference operator*() const { return list_->at(i_); }
    pointer operator->() const { return &list_->at(i_); }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++i_;
      return before;
    }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }
    bool operator!=(const const_iterator& o) const { return i_ != o.i_; }

   private:
    const KivoOptionList* list_;
    qsizetype i_;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

 private:
  QList<KivoOption> base_;
  QList<KivoOption> head_;
  std::optional<QList<int>> rows_;
};

// An action row at the foot of a choice list; `onTap` runs after the list
// has closed. `label` is a text key (or a text, shown as is).
struct KIVO_APP_EXPORT KivoSelectFooter {
  QString key;
  QString label;
  QString icon;
  std::function<void()> onTap;
};

}  // namespace kivo::ui
