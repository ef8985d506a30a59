#pragma once
// The page control under a register table, fed with the "meta" object of a
// list reply ("current_page" or "page", "last_page", "total"). It shows
// nothing for a single page and reports the page asked for; the page loads it.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <functional>
#include <optional>

namespace kivo::ui {
class KivoPagination;
}

namespace kivo::office_shared {

class KIVO_APP_EXPORT OfficePager : public ui::KitWidget {
  Q_OBJECT
 public:
  static constexpr char kPreviousKey[] = "office-page-previous";
  static constexpr char kNextKey[] = "office-page-next";
  static constexpr qint64 kMaxPage = 2147483648;

  struct Params {
    QCborMap meta;                       // the reply's "meta" object
    std::function<void(qint64)> onPage;  // the page asked for, from 1
  };

  // What the pager reads from a paging object.
  struct Paging {
    qint64 page = 1;
    qint64 lastPage = 0;
    std::optional<qint64> total;
    bool operator==(const Paging&) const = default;
  };
  // The page ("current_page" when present, else "page"; a whole number,
  // clamped into 1..kMaxPage), the last page ("last_page", 0 when missing)
  // and the total ("total" when the key is present; null reads 0).
  static Paging read(const QCborMap& meta);

  explicit OfficePager(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }
  ui::KivoPagination* pagination() const { return pagination_; }

 private:
  Params params_;
  ui::KivoPagination* pagination_;
};

}  // namespace kivo::office_shared
