#include "features/activity/activity_detail.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/api/api_client.h"
#include "core/api/json_values.h"
#include "core/i18n/text.h"
#include "core/notification_target/notification_target.h"
#include "core/session/session.h"
#include "features/activity/activity_date.h"
#include "features/record_links/record_links.h"
#include "ui/kit/controls.h"
#include "ui/kit/divider.h"
#include "ui/kit/label.h"
#include "ui/kit/page_list.h"
#include "ui/shell/modal_page.h"
#include "ui/shell/page_bar.h"
#include "ui/theme/theme.h"

namespace kivo::activity {

ActivityDetailPage::ActivityDetailPage(Session* session, QCborMap item, QWidget* parent)
    : KitWidget(parent), item_(std::move(item)) {
  setObjectName(QStringLiteral("activity-detail"));
  if (session && session->client())
    web_ = notification_target::activityWebUri(session->client()->workspace(),
                                               JsonValues::text(item_, QStringLiteral("url")));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(ui::navigation::kivoPageBar({i18n::text(QStringLiteral("activity.workspaceUpdate"))}));

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const QString title = JsonValues::text(item_, QStringLiteral("title"));
  title_ = new ui::Label(title.isEmpty() ? i18n::text(QStringLiteral("activity.workspaceUpdate")) : title, content);
  title_->setObjectName(QStringLiteral("activity-detail-title"));
  title_->setWordWrap(true);
  column->addWidget(title_);
  column->addSpacing(8);
  date_ = new ui::Label(activityDate(JsonValues::text(item_, QStringLiteral("created_at"))), content);
  date_->setObjectName(QStringLiteral("activity-detail-date"));
  column->addWidget(date_);
  // A divider in the middle of 28.
  auto* divider = new ui::KitDivider(0, 1.0, content);
  column->addSpacing((28 - divider->sizeHint().height()) / 2);
  column->addWidget(divider);
  column->addSpacing(28 - divider->sizeHint().height() - (28 - divider->sizeHint().height()) / 2);
  body_ = new ui::Label(JsonValues::text(item_, QStringLiteral("body")), content);
  body_->setObjectName(QStringLiteral("activity-detail-body"));
  body_->setWordWrap(true);
  body_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  column->addWidget(body_);
  if (web_) {
    column->addSpacing(24);
    openWeb_ = new ui::KitButton({ui::KitButton::Variant::Outlined, QStringLiteral("activity.openWeb"), {},
                                  QStringLiteral("open_in_new")},
                                 content);
    openWeb_->setObjectName(QStringLiteral("activity-open-web"));
    connect(openWeb_, &QAbstractButton::clicked, this, &ActivityDetailPage::openWeb);
    column->addWidget(openWeb_, 0, Qt::AlignLeft);
  }
  outer->addWidget(new ui::KivoPageList({{content}, QMargins(24, 8, 24, 24)}), 1);
  refreshEnvironment(true);
}

void ActivityDetailPage::openWeb() {
  if (!web_) return;
  bool opened = false;
  try {
    const auto opener = record_links::externalOpener();
    opened = opener && opener(*web_);
  } catch (const std::exception& error) {
    ui::theme::showError(this, error);
    return;
  }
  if (!opened) ui::theme::showError(this, QStringLiteral("activity.webFailed"));
}

void ActivityDetailPage::environmentChanged() {
  const ui::Theme& th = theme();
  title_->setTextStyle(th.text.headlineSmall, th.scheme.onSurface);
  date_->setFont(ui::Theme::font(12));
  date_->setTextColor(th.scheme.onSurfaceVariant);
  body_->setFont(ui::Theme::font(14));
  body_->setTextColor(th.scheme.onSurface);
  update();
}

QCoro::Task<> showActivityDetail(QWidget* context, Session* session, QCborMap item) {
  QPointer<Session> guarded(session);
  const std::function<QWidget*()> builder = [guarded, item]() -> QWidget* {
    return new ActivityDetailPage(guarded.data(), item);
  };
  auto shown = ui::navigation::showKivoModal(context, builder, ActivityDetailPage::kWidth, ActivityDetailPage::kHeight);
  co_await std::move(shown);
}

}  // namespace kivo::activity
