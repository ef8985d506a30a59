#include "ui/shell/workspace_home_page.h"

#include "core/api/json_values.h"
#include "core/i18n/text.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/page_list.h"
#include "ui/shell/workspace_app_hub.h"
#include "ui/shell/workspace_welcome.h"

#include <kivo/clock.h>

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kivo::ui {

namespace workspace_home_page_detail {
constexpr int kHeaderHeight = 48;
}  // namespace workspace_home_page_detail

using namespace workspace_home_page_detail;

QList<WorkspaceApp> WorkspaceHomePage::apps(const QCborMap& me) {
  QList<WorkspaceApp> out;
  for (const WorkspaceApp& app : workspace_apps::all())
    if (app.allowed(me)) out.append(app);
  return out;
}

QString WorkspaceHomePage::today(Clock* clock) {
  const QDateTime now = (clock ? clock : Clock::instance())->now().toLocalTime();
  return QLocale().toString(now.date(), QStringLiteral("d MMM yyyy"));
}

WorkspaceHomePage::WorkspaceHomePage(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("workspace-home"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  session_ = params_.session;
  build();
  refreshEnvironment(true);
  TranslationsScope::watch(this, [this] { fill(); });
}

WorkspaceHomePage::~WorkspaceHomePage() = default;

void WorkspaceHomePage::setParams(Params params) {
  const bool relayout = params.wide != builtWide_;
  params_ = std::move(params);
  session_ = params_.session;
  if (relayout) {
    build();
    environmentChanged();
  } else {
    fill();
  }
}

std::function<void(const WorkspaceApp&)> WorkspaceHomePage::openAppCallback() {
  QPointer<WorkspaceHomePage> self(this);
  return [self](const WorkspaceApp& app) {
    if (!self) return;
    if (auto fn = self->params_.openApp) fn(app);
  };
}

KitControl* WorkspaceHomePage::accountsButton() const { return welcome_->avatarButton(); }

void WorkspaceHomePage::build() {
  delete header_;
  delete body_;
  header_ = nullptr;
  title_ = brand_ = date_ = nullptr;
  builtWide_ = params_.wide;

  welcome_ = new WorkspaceWelcome({});
  hub_ = new WorkspaceAppHub({session_, openAppCallback()});

  if (params_.wide) {
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("workspace-header"));
    header_->setFixedHeight(kHeaderHeight);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(20, 0, 20, 1);
    row->setSpacing(10);
    title_ = new Label({}, header_);
    title_->setObjectName(QStringLiteral("workspace-title"));
    brand_ = new Label({}, header_);
    brand_->setObjectName(QStringLiteral("workspace-brand"));
    brand_->setElideMode(Qt::ElideRight);
    brand_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    date_ = new Label({}, header_);
    date_->setObjectName(QStringLiteral("workspace-date"));
    row->addWidget(title_, 0, Qt::AlignVCenter);
    row->addWidget(brand_, 1, Qt::AlignVCenter);
    row->addWidget(date_, 0, Qt::AlignVCenter);
    column_->addWidget(header_);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("workspace-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(24, 20, 24, 24);
    list->setSpacing(12);
    list->addWidget(welcome_);
    list->addWidget(hub_);
    list->addStretch(1);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    body_ = scroll;
  } else {
    KivoPageList::Params list;
    list.children = {welcome_, hub_};
    body_ = new KivoPageList(list, this);
  }
  column_->addWidget(body_, 1);
  fill();
}

void WorkspaceHomePage::fill() {
  const QCborMap user = session_ ? session_->user() : QCborMap();
  const QString name = JsonValues::text(user, QStringLiteral("name"));
  const QString email = JsonValues::text(user, QStringLiteral("email"));
  const QString avatarUrl = JsonValues::text(user, QStringLiteral("avatar_url"));
  WorkspaceWelcome::Params welcome{name, email, avatarUrl, {}};
  if (params_.onAccounts) {
    QPointer<WorkspaceHomePage> self(this);
    welcome.onSwitchWorkspace = [self](QWidget* anchor) {
      if (!self) return;
      if (auto fn = self->params_.onAccounts) fn(anchor);
    };
  }
  welcome_->setParams(std::move(welcome));
  if (title_) {
    title_->setText(i18n::text(QStringLiteral("tabs.workspace")));
    brand_->setText(session_ ? session_->brand() : QStringLiteral("Kivo"));
    date_->setText(today(params_.clock));
  }
  hub_->setParams({session_, openAppCallback()});
}

void WorkspaceHomePage::environmentChanged() {
  const Theme& t = theme();
  if (title_) {
    title_->setFont(Theme::font(15, 600));
    title_->setTextColor(t.scheme.onSurface);
    brand_->setFont(Theme::font(12));
    brand_->setTextColor(t.scheme.onSurfaceVariant);
    date_->setFont(Theme::font(12, 500));
    date_->setTextColor(t.scheme.onSurfaceVariant);
  }
  update();
}

void WorkspaceHomePage::paintEvent(QPaintEvent*) {
  if (!header_) return;
  QPainter p(this);
  const Theme& t = theme();
  p.fillRect(header_->geometry(), t.scheme.surface);
  p.fillRect(QRect(0, header_->geometry().bottom(), width(), 1), t.scheme.outlineVariant);
}

}  // namespace kivo::ui
