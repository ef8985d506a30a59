#include "ui/kit/centered.h"

#include <QLayout>

namespace kivo::ui {

namespace centered_detail {

// Lays out one item centred, at most `maxWidth` wide; its height for a width
// is the item's height at the width the item gets.
class CenteredLayout : public QLayout {
 public:
  explicit CenteredLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
  ~CenteredLayout() override { delete item_; }

  void setChild(QWidget* child) {
    delete item_;
    item_ = nullptr;
    if (child) {
      addChildWidget(child);
      item_ = new QWidgetItem(child);
    }
    invalidate();
  }
  void setMaxWidth(int maxWidth) {
    maxWidth_ = maxWidth;
    invalidate();
  }

  void addItem(QLayoutItem*) override {}
  int count() const override { return item_ ? 1 : 0; }
  QLayoutItem* itemAt(int i) const override { return i == 0 ? item_ : nullptr; }
  QLayoutItem* takeAt(int i) override {
    if (i != 0 || !item_) return nullptr;
    QLayoutItem* taken = item_;
    item_ = nullptr;
    return taken;
  }
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

  bool hasHeightForWidth() const override { return item_ && !item_->isEmpty() && item_->hasHeightForWidth(); }
  int heightForWidth(int width) const override { return item_->heightForWidth(childWidth(width)); }

  QSize sizeHint() const override {
    if (!item_ || item_->isEmpty()) return {0, 0};
    const QSize hint = item_->sizeHint();
    const int w = std::min(hint.width(), maxWidth_);
    return {w, hasHeightForWidth() ? item_->heightForWidth(childWidth(w)) : hint.height()};
  }
  QSize minimumSize() const override {
    if (!item_ || item_->isEmpty()) return {0, 0};
    const QSize min = item_->minimumSize();
    return {std::min(min.width(), maxWidth_), min.height()};
  }
  QSize maximumSize() const override { return {QLAYOUTSIZE_MAX, item_ ? item_->maximumSize().height() : 0}; }

  void setGeometry(const QRect& r) override {
    QLayout::setGeometry(r);
    if (!item_ || item_->isEmpty()) return;
    const int w = childWidth(r.width());
    item_->setGeometry(QRect(r.x() + (r.width() - w) / 2, r.y(), w, r.height()));
  }

 private:
  // The child's width when the container is `width` wide.
  int childWidth(int width) const {
    const int cap = std::min(maxWidth_, item_->maximumSize().width());
    return std::max(std::min(width, cap), item_->minimumSize().width());
  }
  QLayoutItem* item_ = nullptr;
  int maxWidth_ = QWIDGETSIZE_MAX;
};

}  // namespace centered_detail

KivoCentered::KivoCentered(Params params, QWidget* parent) : KitWidget(parent) {
  new centered_detail::CenteredLayout(this);
  setParams(params);
  refreshEnvironment(true);
}

void KivoCentered::setParams(const Params& params) {
  auto* centered = static_cast<centered_detail::CenteredLayout*>(layout());
  if (params.child != params_.child) {
    delete params_.child;
    centered->setChild(params.child);
  }
  centered->setMaxWidth(params.maxWidth);
  params_ = params;
}

}  // namespace kivo::ui
