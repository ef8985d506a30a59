#pragma once
// The bar under a paged list: a summary of the page, the last page and the
// total ("Page 3 of 5 · 1,234 total"), and previous and next buttons. The
// pages fetch one page at a time; the bar only reports the page asked for.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <functional>
#include <optional>

class QBoxLayout;

namespace kivo::ui {

class KitButton;
class Label;

class KIVO_APP_EXPORT KivoPagination : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    // 64-bit: a server's page numbers may pass the range of an int.
    qint64 page = 1;  // from 1
    qint64 lastPage = 1;
    std::optional<qint64> total;  // when the server reports it
    std::function<void(qint64)> onPage;
    QString previousKey;  // object names of the two buttons
    QString nextKey;
    bool alwaysShow = false;  // also with a single page
    bool enabled = true;      // cleared while a page loads
    std::optional<bool> hasMore;  // whether a next page exists, when known
  };
  explicit KivoPagination(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }

  // The summary in the current language ("common.pagination.summary" with
  // page, last and total, or "common.pagination.page_only" with page),
  // numbers written with the digit grouping of the formatting locale.
  static QString summaryText(qint64 page, qint64 lastPage, std::optional<qint64> total);
  // One row when the width inside the padding is at least 420 and a 12 text
  // stays at most 18 after the text scale; else stacked.
  static bool oneRow(int innerWidth, double textScale);

  bool isShown() const;
  bool isOneRow() const { return oneRow_; }
  Label* summary() const { return summary_; }
  KitButton* previousButton() const { return previous_; }
  KitButton* nextButton() const { return next_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void apply();
  void arrange();
  Params params_;
  QWidget* content_;
  QBoxLayout* box_;
  Label* summary_;
  QWidget* buttons_;
  KitButton* previous_;
  KitButton* next_;
  bool oneRow_ = true;
};

}  // namespace kivo::ui
