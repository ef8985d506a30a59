#pragma once
// A register page keeps the pages opened from it in a navigator of its own,
// so that the app's navigator sees the whole register as one page. Inside
// another register (a `RegisterNavigationScope` above) it adds no second
// navigator and builds its first page in place.
#include "app_export.h"
#include "ui/shell/back_navigation.h"

#include <QPointer>
#include <functional>

namespace kivo::ui {

class Navigator;

// Marks that a register's navigator already exists above.
class KIVO_APP_EXPORT RegisterNavigationScope : public QWidget {
  Q_OBJECT
 public:
  explicit RegisterNavigationScope(QWidget* child = nullptr, QWidget* parent = nullptr);
  static bool contains(const QWidget* widget);
};

class KIVO_APP_EXPORT RegisterPage : public NestedBackHandler {
  Q_OBJECT
 public:
  using Builder = std::function<QWidget*()>;
  explicit RegisterPage(Builder builder, QWidget* parent = nullptr);

  // Builds now (it builds on its own when first shown, where it stands then).
  void ensureBuilt();
  // The register's own navigator; none when built in place or not built yet.
  Navigator* navigator() const;
  // The register's first page.
  QWidget* firstPage() const { return firstPage_; }

  // Back requests reach the nested navigator while the page is what the
  // user sees and the nested navigator has something to pop.
  bool canHandleBack() const override;
  bool handleBack() override;

 protected:
  bool event(QEvent* event) override;

 private:
  Builder builder_;
  bool built_ = false;
  QPointer<Navigator> navigator_;
  QPointer<QWidget> firstPage_;
};

}  // namespace kivo::ui
