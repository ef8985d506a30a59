#pragma once
// A heading and a trailing part: side by side (`rowGap` apart, the heading
// taking the free width) when the width inside the margins reaches
// `threshold`, else stacked (`stackGap` apart, trailing at the start).
#include "app_export.h"

#include <QLayout>

namespace kivo::ui {

class KIVO_APP_EXPORT HeadingRowLayout : public QLayout {
 public:
  HeadingRowLayout(QWidget* parent, QWidget* heading, int threshold, int rowGap, int stackGap);
  ~HeadingRowLayout() override;
  void setTrailing(QWidget* trailing);
  bool sideBySide(int width) const;

  void addItem(QLayoutItem*) override {}
  int count() const override;
  QLayoutItem* itemAt(int i) const override;
  QLayoutItem* takeAt(int) override { return nullptr; }
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override { return arrange(QRect(0, 0, w, 0), false); }
  QSize sizeHint() const override;
  QSize minimumSize() const override { return {0, heightForWidth(200)}; }
  void setGeometry(const QRect& r) override;

 private:
  int arrange(const QRect& r, bool apply) const;
  QLayoutItem* heading_;
  QLayoutItem* trailing_ = nullptr;
  int threshold_, rowGap_, stackGap_;
};

}  // namespace kivo::ui
