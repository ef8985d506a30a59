#pragma once
// The detail sheet of one workspace update: a 620 × 440 modal page with
// the title, the date, the body (selectable) and, when the update's link is
// a page of the web app, "Open in the web app" on the workspace's own
// address. It shows the update as given: it neither marks it read nor
// reloads it.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QUrl>
#include <optional>

namespace kivo {
class Session;
}

namespace kivo::ui {
class KitButton;
class Label;
}  // namespace kivo::ui

namespace kivo::activity {

class KIVO_APP_EXPORT ActivityDetailPage : public ui::KitWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 620;
  static constexpr int kHeight = 440;

  ActivityDetailPage(Session* session, QCborMap item, QWidget* parent = nullptr);
  // The web app's address of the update; none when its link is no page of
  // the web app.
  const std::optional<QUrl>& webLink() const { return web_; }
  ui::Label* titleLabel() const { return title_; }
  ui::Label* dateLabel() const { return date_; }
  ui::Label* bodyLabel() const { return body_; }
  ui::KitButton* openWebButton() const { return openWeb_; }

 protected:
  void environmentChanged() override;

 private:
  void openWeb();
  QCborMap item_;
  std::optional<QUrl> web_;
  ui::Label* title_;
  ui::Label* date_;
  ui::Label* body_;
  ui::KitButton* openWeb_ = nullptr;
};

// Shows the sheet over `context`'s window; completes when it closes.
KIVO_APP_EXPORT QCoro::Task<> showActivityDetail(QWidget* context, Session* session, QCborMap item);

}  // namespace kivo::activity
