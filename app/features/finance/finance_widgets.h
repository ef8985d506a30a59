#pragma once
// The filter controls of the finance and procurement registers: the
// register's search field and its filter chips. The kit's filter rows
// recognise them by type (the search field as the search, a chip as a
// choice).
#include "app_export.h"
#include "ui/kit/input.h"
#include "ui/kit/controls.h"

#include <functional>

namespace kivo::finance {

// A search field of a given width with a search icon at its start; calls
// `onChanged` with the whole text at every change.
class KIVO_APP_EXPORT FinanceSearch : public ui::KivoInput {
  Q_OBJECT
 public:
  struct Params {
    QString hint;
    QString text;
    std::function<void(const QString&)> onChanged;
    int width = 180;
  };
  explicit FinanceSearch(Params params, QWidget* parent = nullptr);
  // A text that differs from the field's replaces it.
  void setParams(const Params& params);
  const Params& searchParams() const { return params_; }
  ui::TextController* controller() const { return controller_; }

 private:
  static ui::KivoInput::Params inputParams(const Params& p, ui::TextController* controller);
  Params params_;
  ui::TextController* controller_;
};

// A small toggle chip; a tap calls `onSelected` with the opposite of
// `selected` (the owner passes the new state back); without `onSelected`
// the chip is inert.
class KIVO_APP_EXPORT FinanceFilterChip : public ui::KitChip {
  Q_OBJECT
 public:
  struct Params {
    QString label;
    bool selected = false;
    std::function<void(bool)> onSelected;
  };
  explicit FinanceFilterChip(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& chipParams() const { return params_; }

 protected:
  void nextCheckState() override {}

 private:
  Params params_;
};

}  // namespace kivo::finance
