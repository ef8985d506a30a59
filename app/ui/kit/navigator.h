#pragma once
// A stack of routes: pages fill the navigator, dialogs float over it on a
// barrier (in the window's overlay layer, confined to the navigator's area).
// A route is closed with a result; callers await it.
#include "app_export.h"

#include <QColor>
#include <QPointer>
#include <QStackedLayout>
#include <QVariant>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>

namespace kivo::ui {

class Navigator;

class KIVO_APP_EXPORT Route : public QObject {
  Q_OBJECT
 public:
  enum class Kind { Page, Dialog };
  Route(Kind kind, QWidget* content, const QString& name = {});
  ~Route() override;

  Kind kind() const { return kind_; }
  QWidget* content() const { return content_; }
  QString name() const { return name_; }
  Navigator* navigator() const { return navigator_; }
  // The top route of its navigator.
  bool isCurrent() const;
  // Still on a navigator's stack.
  bool isActive() const { return navigator_ != nullptr; }

  // Dialogs: the barrier's colour and whether a tap on it (or Escape) asks
  // to close.
  QColor barrierColor = QColor::fromRgba(0x8A000000);
  bool barrierDismissible = true;
  // Dialogs: where the content goes within the navigator's area (both in the
  // window's coordinates); none centres it at its size.
  std::function<QRect(const QRect& area)> placement;
  // Asked before a close that the user requested (close button, Escape, the
  // barrier, back); returning false refuses it.
  std::function<bool()> willPop;

 Q_SIGNALS:
  // The route left the stack with `result` (invalid when dismissed).
  void popped(const QVariant& result);

 private:
  friend class Navigator;
  Kind kind_;
  QPointer<QWidget> content_;
  QString name_;
  Navigator* navigator_ = nullptr;
};

class KIVO_APP_EXPORT Navigator : public QWidget {
  Q_OBJECT
 public:
  explicit Navigator(QWidget* parent = nullptr);
  ~Navigator() override;

  // The nearest navigator at or above `widget` (a dialog's content counts as
  // inside its navigator).
  static Navigator* of(const QWidget* widget);
  // The outermost navigator at or above `widget` (the application's root
  // navigator, covering the whole window).
  static Navigator* outermost(const QWidget* widget);
  // The route whose content holds `widget` (a dialog's content is found
  // through its logical parent); none outside every navigator.
  static Route* routeOf(const QWidget* widget);

  // Pushes `route` (the navigator takes ownership) and returns it.
  Route* push(Route* route);
  // Pushes and waits until the route is popped; the pop's result.
  QCoro::Task<QVariant> pushForResult(Route* route);

  // Pops the top route with `result`, whatever its willPop says.
  void pop(const QVariant& result = {});
  // A close the user asked for: honours willPop; true when popped.
  bool maybePop(const QVariant& result = {});
  // Pops routes until `keep` holds for the top one.
  void popUntil(const std::function<bool(Route*)>& keep);
  // Pops the route wherever it is on the stack.
  void removeRoute(Route* route, const QVariant& result = {});

  bool canPop() const { return routes_.size() > 1 || (!routes_.isEmpty() && routes_.last()->kind() == Route::Kind::Dialog); }
  Route* current() const { return routes_.isEmpty() ? nullptr : routes_.last(); }
  QList<Route*> routes() const { return routes_; }

 Q_SIGNALS:
  void routesChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent*) override;
  void moveEvent(QMoveEvent*) override;

 private:
  void placeDialog(Route* route);
  void placeDialogs();
  // Tab and Shift+Tab stay inside the dialog on top (true when handled).
  bool trapTab(bool backward);
  bool hasDialog() const;
  void detach(Route* route, const QVariant& result);
  QStackedLayout* pages_;
  QList<Route*> routes_;
};

}  // namespace kivo::ui
