#include "ui/shell/workspace_home_page.h"

#include "core/api/json_values.h"
#include "core/i18n/text.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/page_list.h"
#include "ui/media/avatar.h"
#include "ui/shell/workspace_app_grid.h"

#include <kivo/clock.h>

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kivo::ui {

namespace workspace_home_page_detail {
constexpr int kHeaderHeight = 48;

// The welcome block's card: rounded, a faint primary tint.
class WelcomeCard : public KitWidget {
 public:
  using KitWidget::KitWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& t = theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    QLinearGradient fill(rect().topLeft(), rect().bottomRight());
    fill.setColorAt(0, withOpacity(t.scheme.primary, t.isDark() ? 0.16 : 0.10));
    fill.setColorAt(1, withOpacity(t.scheme.primary, t.isDark() ? 0.05 : 0.03));
    p.fillPath(shape, t.scheme.surface);
    p.fillPath(shape, fill);
    p.setPen(QPen(t.scheme.outlineVariant, 1));
    p.drawPath(shape);
  }
};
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

QWidget* WorkspaceHomePage::makeWelcome() {
  auto* card = new WelcomeCard;
  card->setObjectName(QStringLiteral("workspace-welcome"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(20, 18, 20, 16);
  column->setSpacing(12);
  greeting_ = new Label({}, card);
  greeting_->setWordWrap(true);
  column->addWidget(greeting_);
  auto* identity = new QHBoxLayout;
  identity->setSpacing(12);
  AvatarSpec avatar;
  avatar.size = 36;
  avatar_ = new KivoAvatar(avatar, card);
  identity->addWidget(avatar_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  name_ = new Label({}, card);
  name_->setObjectName(QStringLiteral("workspace-welcome-name"));
  name_->setElideMode(Qt::ElideRight);
  name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  email_ = new Label({}, card);
  email_->setObjectName(QStringLiteral("workspace-welcome-email"));
  email_->setElideMode(Qt::ElideRight);
  email_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  KitButton::Params button;
  button.labelKey = QStringLiteral("home.switchWorkspace");
  button.icon = QStringLiteral("swap_horiz");
  button.link = true;
  accounts_ = new KitButton(button, card);
  accounts_->setObjectName(QStringLiteral("workspace-accounts"));
  connect(accounts_, &QAbstractButton::clicked, this, [this] {
    if (auto fn = params_.onAccounts) fn();
  });
  texts->addWidget(name_);
  texts->addWidget(email_);
  texts->addWidget(accounts_, 0, Qt::AlignLeft);
  identity->addLayout(texts, 1);
  column->addLayout(identity);
  return card;
}

void WorkspaceHomePage::build() {
  delete header_;
  delete body_;
  header_ = nullptr;
  title_ = brand_ = date_ = nullptr;
  builtWide_ = params_.wide;

  welcome_ = makeWelcome();
  appsTitle_ = new Label;
  appsTitle_->setObjectName(QStringLiteral("workspace-apps-title"));
  appsTitle_->setContentsMargins(0, 8, 0, 2);
  grid_ = new WorkspaceAppGrid({{}, params_.wide, {}});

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
    list->addWidget(appsTitle_);
    list->addWidget(grid_);
    list->addStretch(1);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    body_ = scroll;
  } else {
    KivoPageList::Params list;
    list.children = {welcome_, appsTitle_, grid_};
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
  greeting_->setText(i18n::text(QStringLiteral("home.welcome")));
  if (avatar_->params().name != name || avatar_->params().avatarUrl != avatarUrl) {
    AvatarSpec avatar = avatar_->params();
    avatar.name = name;
    avatar.avatarUrl = avatarUrl;
    avatar_->setParams(avatar);
  }
  name_->setText(name);
  email_->setText(email);
  email_->setVisible(!email.isEmpty());
  accounts_->setEnabled(bool(params_.onAccounts));
  appsTitle_->setText(i18n::text(QStringLiteral("apps.title")));
  if (title_) {
    title_->setText(i18n::text(QStringLiteral("tabs.workspace")));
    brand_->setText(session_ ? session_->brand() : QStringLiteral("Kivo"));
    date_->setText(today(params_.clock));
  }
  QPointer<WorkspaceHomePage> self(this);
  grid_->setParams({apps(session_ ? session_->me() : QCborMap()), params_.wide, [self](const WorkspaceApp& app) {
                      if (!self) return;
                      if (auto fn = self->params_.openApp) fn(app);
                    }});
}

void WorkspaceHomePage::environmentChanged() {
  const Theme& t = theme();
  greeting_->setFont(Theme::font(params_.wide ? 20 : 18, 600));
  greeting_->setTextColor(t.scheme.onSurface);
  name_->setFont(Theme::font(14, 600));
  name_->setTextColor(t.scheme.onSurface);
  email_->setFont(Theme::font(12));
  email_->setTextColor(t.scheme.onSurfaceVariant);
  appsTitle_->setFont(Theme::font(16, 600));
  appsTitle_->setTextColor(t.scheme.onSurface);
  if (title_) {
    title_->setFont(Theme::font(15, 600));
    title_->setTextColor(t.scheme.onSurface);
    brand_->setFont(Theme::font(12));
    brand_->setTextColor(t.scheme.onSurfaceVariant);
    date_->setFont(Theme::font(12, 500));
    date_->setTextColor(t.scheme.onSurfaceVariant);
  }
  grid_->setFont(Theme::font(13, 500));
  grid_->relayout();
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
