#include "ui/shell/notification_panel.h"

#include "core/activity/activity_inbox.h"
#include "core/api/json_values.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/session/session.h"
#include "ui/kit/controls.h"
#include "ui/kit/divider.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/notices.h"
#include "ui/kit/tokens.h"
#include "ui/shell/module_registry.h"
#include "ui/shell/shell_date.h"
#include "ui/shell/shell_menu.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

namespace kivo::ui {

namespace notification_panel_detail {

qint64 recordId(const QCborMap& record) {
  return JsonValues::parseWhole(JsonValues::textOf(record.value(QStringLiteral("id")))).value_or(0);
}

// One record: the tone dot beside the title over its date; a press opens it.
class NotificationRow : public KitControl {
 public:
  NotificationRow(const QCborMap& record, QWidget* parent = nullptr) : KitControl(parent), record_(record) {
    setObjectName(QStringLiteral("notification-row-") + QString::number(recordId(record)));
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    title_ = JsonValues::text(record, QStringLiteral("title"));
    date_ = shell_top_bar::shellDate(JsonValues::text(record, QStringLiteral("created_at")));
    setAccessibleName(title_);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override {
    const QFontMetrics tm(titleFont()), dm(Theme::font(10));
    const QRect lines = tm.boundingRect(QRect(0, 0, std::max(1, w - 34), 1000), Qt::TextWordWrap, title_);
    return 8 + std::min(lines.height(), 2 * tm.lineSpacing()) + 2 + dm.height() + 4;
  }
  QSize sizeHint() const override { return {280, heightForWidth(280)}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& t = theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isEnabled() && (hovered_ || isDown())) p.fillRect(rect(), withOpacity(t.scheme.onSurface, isDown() ? 0.10 : 0.05));
    paintFocusRing(&p, QRectF(rect()).adjusted(2, 1, -2, -1), 6);
    const QFont tf = titleFont();
    const QFontMetrics tm(tf);
    p.setPen(Qt::NoPen);
    p.setBrush(NotificationPanel::dotColour(record_, t));
    p.drawEllipse(QRectF(14, 8 + (tm.height() - 6) / 2.0, 6, 6));
    const int left = 28, w = width() - left - 12;
    // Two lines at most, the second elided.
    QString shown = title_;
    const QRect full = tm.boundingRect(QRect(0, 0, std::max(1, w), 1000), Qt::TextWordWrap, title_);
    if (full.height() > 2 * tm.lineSpacing()) {
      QTextLayout layout(title_, tf);
      layout.beginLayout();
      QTextLine first = layout.createLine();
      first.setLineWidth(w);
      layout.endLayout();
      const int cut = first.isValid() ? first.textLength() : 0;
      shown = title_.left(cut) + QLatin1Char('\n') + tm.elidedText(title_.mid(cut).trimmed(), Qt::ElideRight, w);
    }
    const int titleHeight = std::min(full.height(), 2 * tm.lineSpacing());
    p.setFont(tf);
    p.setPen(isEnabled() ? t.scheme.onSurface : withOpacity(t.scheme.onSurface, 0.5));
    p.drawText(QRect(left, 8, w, titleHeight), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, shown);
    p.setFont(Theme::font(10));
    p.setPen(t.scheme.onSurfaceVariant);
    p.drawText(QRect(left, 8 + titleHeight + 2, w, QFontMetrics(Theme::font(10)).height()), Qt::AlignLeft, date_);
  }

 private:
  QFont titleFont() const { return Theme::font(12, ActivityInbox::isRead(record_) ? 400 : 600); }
  QCborMap record_;
  QString title_, date_;
};

}  // namespace notification_panel_detail

using notification_panel_detail::NotificationRow;
using notification_panel_detail::recordId;

NotificationPanel::NotificationPanel(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("notification-panel"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 4, 0, 4);
  column_->setSpacing(0);
  inbox_ = params_.session ? params_.session->activity() : nullptr;
  if (inbox_) {
    QPointer<NotificationPanel> self(this);
    // Visible while the panel exists: no system notification meanwhile.
    inbox_->setProbe(this, [self] { return bool(self); });
    connect(inbox_, &ActivityInbox::changed, this, &NotificationPanel::refreshChanged);
  }
  rebuild();
  refreshEnvironment(true);
}

NotificationPanel::~NotificationPanel() {
  if (inbox_) inbox_->removeProbe(this);
}

QColor NotificationPanel::dotColour(const QCborMap& record, const Theme& theme) {
  if (ActivityInbox::isRead(record)) return theme.scheme.outline;
  const QString tone = JsonValues::text(record, QStringLiteral("tone"));
  if (tone == QLatin1String("success")) return QColor(0x2E, 0x9E, 0x5B);
  if (tone == QLatin1String("warning")) return QColor(0xE0, 0x9B, 0x1A);
  if (tone == QLatin1String("danger")) return theme.scheme.error;
  return theme.scheme.primary;
}

void NotificationPanel::refreshChanged() {
  if (inbox_ && inbox_->hasChanged() && !inbox_->loading() && !inbox_->writing() && inbox_->error().isEmpty())
    inbox_->reload(false);
  rebuild();
}

QCoro::Task<> NotificationPanel::act(QCoro::Task<> action) {
  QPointer<NotificationPanel> self(this);
  try {
    co_await std::move(action);
  } catch (const std::exception& error) {
    if (self) theme::showError(self, error);
  }
}

QCoro::Task<> NotificationPanel::open(QCborMap record) {
  if (busy_ || !inbox_) co_return;
  QPointer<NotificationPanel> self(this);
  busy_ = true;
  rebuild();
  // Everything the opening needs outlives the panel, which closes with the menu.
  QPointer<Session> session = params_.session;
  QPointer<ActivityInbox> inbox = inbox_;
  const Params params = params_;
  auto steps = [](QPointer<NotificationPanel> panel, QPointer<Session> s, QPointer<ActivityInbox> in, Params p,
                  QCborMap item) -> QCoro::Task<> {
    if (!ActivityInbox::isRead(item) && in) {
      auto mark = in->markRead(recordId(item));
      co_await std::move(mark);
    }
    if (!panel || !s) co_return;
    const std::optional<NotificationTarget> target =
        NotificationTarget::parse(notification_target::activityPayload(item, s->me()));
    // The detail opens over the shell, not over the closing menu.
    QPointer<QWidget> anchor = panel->window();
    if (p.close) p.close();
    if (!target || target->app == QLatin1String("activity")) {
      if (!anchor) co_return;
      ModuleContext context;
      context.session = s;
      context.record = item;
      auto detail = ModuleRegistry::instance().showDialog(anchor, QStringLiteral("activity.showActivityDetail"), context);
      co_await std::move(detail);
    } else if (p.onOpenTarget) {
      p.onOpenTarget(*target);
    }
  };
  auto running = steps(self, session, inbox, params, record);
  auto acting = act(std::move(running));
  co_await std::move(acting);
  if (!self) co_return;
  self->busy_ = false;
  self->rebuild();
}

void NotificationPanel::rebuild() {
  if (body_) {
    column_->removeWidget(body_);
    body_->hide();
    body_->deleteLater();
  }
  body_ = new QWidget(this);
  auto* rows = new QVBoxLayout(body_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  const Theme& t = theme();
  const bool writing = !inbox_ || inbox_->writing();
  const bool blocked = writing || busy_;
  QPointer<NotificationPanel> self(this);
  QPointer<ActivityInbox> inbox = inbox_;

  auto* markAll = new KitButton(QStringLiteral("shell.markAllRead"), KitButton::Variant::Text);
  markAll->setObjectName(QStringLiteral("notification-mark-all"));
  markAll->setEnabled(inbox_ && inbox_->unreadCount() != 0 && !writing);
  connect(markAll, &QAbstractButton::clicked, this, [self, inbox] {
    if (self && inbox) self->act(inbox->markRead());
  });
  rows->addWidget(shell_menu::header(QStringLiteral("shell.notifications"), markAll, body_));
  rows->addWidget(new KitDivider(0, 1.0, body_));
  if ((inbox_ && inbox_->loading()) || busy_) {
    auto* bar = new KivoBusyBar(body_, params_.session ? params_.session->clock() : nullptr);
    bar->setObjectName(QStringLiteral("notification-busy"));
    rows->addWidget(bar);
  }

  auto* scroll = new ShellMenuList(QStringLiteral("notification-list"), body_);
  QWidget* list = scroll->list();
  QVBoxLayout* listRows = scroll->rows();
  const QList<QCborMap> items = inbox_ ? inbox_->items() : QList<QCborMap>();
  if (inbox_ && !inbox_->error().isEmpty()) {
    Notice::Params notice;
    notice.message = Translations::current().orRaw(inbox_->error());
    notice.onRetry = [inbox] {
      if (inbox) inbox->reload(false);
    };
    auto* warning = new Notice(notice, list);
    warning->setObjectName(QStringLiteral("notification-error"));
    listRows->addWidget(warning);
  } else if (items.isEmpty() && inbox_ && !inbox_->loading()) {
    auto* empty = new Label(i18n::text(QStringLiteral("activity.empty")), list);
    empty->setObjectName(QStringLiteral("notification-empty"));
    empty->setFont(Theme::font(12));
    empty->setTextColor(t.scheme.onSurfaceVariant);
    empty->setContentsMargins(14, 12, 14, 12);
    listRows->addWidget(empty);
  }
  for (int i = 0; i < items.size() && i < kShown; ++i) {
    const QCborMap record = items[i];
    const qint64 id = recordId(record);
    auto* row = new NotificationRow(record, list);
    row->setEnabled(!blocked);
    connect(row, &QAbstractButton::clicked, this, [self, record] {
      if (self) self->open(record);
    });
    listRows->addWidget(row);
    const bool read = ActivityInbox::isRead(record);
    auto* toggle = new KitButton(read ? QStringLiteral("shell.markUnread") : QStringLiteral("shell.markRead"),
                                 KitButton::Variant::Text, list);
    toggle->setObjectName(QStringLiteral("notification-toggle-") + QString::number(id));
    toggle->setEnabled(!blocked);
    connect(toggle, &QAbstractButton::clicked, this, [self, inbox, id, read] {
      if (!self || !inbox) return;
      self->act(read ? inbox->markUnread(id) : inbox->markRead(id));
    });
    auto* toggleRow = new QHBoxLayout;
    toggleRow->setContentsMargins(22, 0, 8, 2);
    toggleRow->addWidget(toggle, 0, Qt::AlignLeft);
    toggleRow->addStretch(1);
    listRows->addLayout(toggleRow);
    listRows->addWidget(new KitDivider(0, 1.0, list));
  }
  scroll->fit(kListHeight);
  rows->addWidget(scroll);

  auto* seeAll = new KitButton(QStringLiteral("shell.seeAll"), KitButton::Variant::Text, body_);
  seeAll->setObjectName(QStringLiteral("notification-see-all"));
  const std::function<void()> onSeeAll = params_.onSeeAll;
  connect(seeAll, &QAbstractButton::clicked, this, [onSeeAll] {
    if (onSeeAll) onSeeAll();
  });
  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(6, 2, 6, 0);
  footer->addWidget(seeAll, 0, Qt::AlignLeft);
  footer->addStretch(1);
  rows->addLayout(footer);
  column_->addWidget(body_);
  body_->show();
}

}  // namespace kivo::ui
