#pragma once
// The top bar of an office page. On the desktop layout it is a 44 high
// KivoPageHeader with the title and the actions (never wrapping) and a back
// control only when the page's navigator has a route to pop; on narrow
// layouts the app's standard bar (navigation::kivoAppBar).
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>

namespace kivo::ui {
class KivoAppBar;
class KivoPageHeader;
}  // namespace kivo::ui

namespace kivo::office_shared {

class KIVO_APP_EXPORT OfficePageBar : public ui::KitWidget {
  Q_OBJECT
 public:
  static constexpr int kDesktopHeight = 44;

  // `actions` are owned by the bar. The arrangement is chosen when the bar
  // is made, as each page build does; the back control follows the place
  // the bar stands in.
  OfficePageBar(const QString& title, QList<QWidget*> actions, bool desktop, QWidget* parent = nullptr);

  ui::KivoPageHeader* pageHeader() const;
  ui::KivoAppBar* appBar() const;
  // Whether the page's navigator has a route to go back to.
  bool canGoBack() const;

 protected:
  void environmentChanged() override;
  bool event(QEvent* event) override;

 private:
  void syncBack();
  QPointer<ui::KivoPageHeader> header_;
  QPointer<ui::KivoAppBar> appBar_;
  QPointer<QObject> navigator_;
  QMetaObject::Connection navigatorConnection_;
};

// The bar for the page built in `context` (the page itself, or a widget of
// the place it will stand in): its layout decides the arrangement.
KIVO_APP_EXPORT OfficePageBar* officePageBar(QWidget* context, const QString& title, QList<QWidget*> actions = {});

}  // namespace kivo::office_shared
