#include "ui/chat/context_message_list.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace kivo::ui {

ContextMessageList::ContextMessageList(QWidget* parent) : MessageColumn(parent) {}

ContextMessageList::~ContextMessageList() = default;

double ContextMessageList::zeroTop() const { return -anchorFraction_ * viewport()->height(); }

void ContextMessageList::setItems(int itemCount, int anchorIndex) {
  keys_.clear();
  itemCount_ = std::max(0, itemCount);
  anchorIndex_ = std::clamp(anchorIndex, 0, itemCount_);
  // Rows are known by their place only: new items are measured anew.
  forgetRows();
  applyItems();
}

void ContextMessageList::setKeys(const QStringList& keys, int anchorIndex) {
  keys_ = keys;
  itemCount_ = int(keys.size());
  anchorIndex_ = std::clamp(anchorIndex, 0, itemCount_);
  applyItems();
}

void ContextMessageList::setBottomSpacing(int spacing) {
  bottomSpacing_ = std::max(0, spacing);
  applyItems();
}

void ContextMessageList::applyItems() {
  QStringList identities = keys_;
  if (identities.size() != itemCount_) {
    identities.clear();
    identities.reserve(itemCount_);
    for (int i = 0; i < itemCount_; ++i) identities.append(QString::number(i));
  }
  setRows(identities, anchorIndex_, kTopInset, bottomSpacing_);
}

void ContextMessageList::laidOut() {
  const int height = viewport()->height();
  if (adjustScheduled_ || height <= 0) return;
  adjustScheduled_ = true;
  QMetaObject::invokeMethod(
      this,
      [self = QPointer<ContextMessageList>(this)] {
        if (!self) return;
        self->adjustScheduled_ = false;
        if (self->isVisible()) self->constrainAnchor();
      },
      Qt::QueuedConnection);
}

void ContextMessageList::constrainAnchor() {
  const double height = viewport()->height();
  // The reader has moved: the anchor is left alone.
  if (height <= 0 || std::abs(offset()) > 0.5) return;
  const double above = -double(contentTop());
  const double below = double(contentBottom());
  const double lower = std::max(0.0, 1.0 - below / height);
  const double upper = std::min(1.0, above / height);
  const double fraction = lower > upper ? lower : std::clamp(kDefaultFraction, lower, upper);
  if (std::abs(fraction - anchorFraction_) * height <= 0.5) return;
  anchorFraction_ = fraction;
  jumpTo(0);
}

}  // namespace kivo::ui
