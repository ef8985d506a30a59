#include "features/vpn/vpn_screen.h"

#include <kivo/clock.h>

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "core/vpn/vpn_controller.h"
#include "ui/kit/card.h"
#include "ui/kit/centered.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/modal.h"
#include "ui/kit/notices.h"
#include "ui/kit/page_list.h"
#include "ui/kit/select.h"
#include "ui/shell/page_bar.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

namespace kivo::features {

using ui::Theme;

namespace vpn_screen {

QString since(const QCborMap& vpnSession, const QDateTime& now) {
  const QString text = JsonValues::text(vpnSession, QStringLiteral("connected_at"));
  if (text.isEmpty()) return {};
  const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!at.isValid()) return {};
  const qint64 seconds = at.secsTo(now);
  if (seconds < 0) return {};
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600)
      .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString assignmentLabel(const QCborMap& assignment) {
  QStringList parts;
  for (const QString& part : {vpnFlag(JsonValues::text(assignment, QStringLiteral("country_code"))),
                              JsonValues::text(assignment, QStringLiteral("name"))}) {
    if (!part.isEmpty()) parts << part;
  }
  return parts.join(QStringLiteral("  "));
}

}  // namespace vpn_screen

namespace vpn_screen_detail {

constexpr char kPageIcon[] = "vpn_lock";

bool live(VpnPhase p) {
  return p == VpnPhase::provisioning || p == VpnPhase::connecting || p == VpnPhase::connected ||
         p == VpnPhase::disconnecting;
}
bool busy(VpnPhase p) { return p == VpnPhase::loading || p == VpnPhase::connecting || p == VpnPhase::disconnecting; }

// A server's id as the cards use it: its "id" read as text, 0 when not a number.
qint64 serverKey(const QCborMap& server) {
  return JsonValues::parseWhole(JsonValues::text(server, QStringLiteral("id"))).value_or(0);
}

// The status card's circle: accent-filled when connected, else a light tint;
// the server's flag or the page's icon inside.
class StatusBadge final : public ui::KitWidget {
 public:
  StatusBadge(bool connected, QString flag, QWidget* parent = nullptr)
      : KitWidget(parent), connected_(connected), flag_(std::move(flag)) {
    setFixedSize(52, 52);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = theme().scheme.primary;
    QColor fill = accent;
    if (!connected_) fill.setAlphaF(0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(rect());
    if (!flag_.isEmpty()) {
      p.setFont(Theme::font(24));
      p.setPen(Qt::black);
      p.drawText(rect(), Qt::AlignCenter, flag_);
    } else {
      ui::icons::paint(&p, rect(), QString::fromLatin1(kPageIcon), 26, connected_ ? QColor(Qt::white) : accent);
    }
  }

 private:
  bool connected_;
  QString flag_;
};

// One choice of the server list: a card that reacts to clicks while enabled.
class ServerCard final : public ui::KitWidget {
 public:
  ServerCard(bool selected, std::function<void()> onTap, QWidget* parent = nullptr)
      : KitWidget(parent), selected_(selected), onTap_(std::move(onTap)) {
    setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover);
  }
  bool selected() const { return selected_; }
  bool tappable() const { return bool(onTap_); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = theme().scheme;
    const qreal width = selected_ ? 2 : 1;
    p.setPen(QPen(selected_ ? scheme.primary : scheme.outlineVariant, width));
    p.setBrush(scheme.surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 12, 12);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled()) {
      if (auto fn = onTap_) fn();
    }
  }

 private:
  bool selected_;
  std::function<void()> onTap_;
};

}  // namespace vpn_screen_detail

using namespace vpn_screen_detail;

VpnScreen::VpnScreen(Session* session, QList<ui::KivoCrumb> breadcrumbs, QWidget* parent)
    : KitWidget(parent), session_(session), breadcrumbs_(std::move(breadcrumbs)) {
  setObjectName(QStringLiteral("vpn-screen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* refresh = new ui::KitIconButton({QStringLiteral("refresh"), QStringLiteral("vpn.refresh")});
  refresh->setObjectName(QStringLiteral("vpn-refresh"));
  refresh_ = refresh;
  bar_ = ui::navigation::kivoPageBar({i18n::text(QStringLiteral("apps.vpn.title")), {refresh}, breadcrumbs_}, this);
  column->addWidget(bar_);
  vpn_ = VpnController::of(session);
  if (vpn_) {
    connect(refresh, &QAbstractButton::clicked, this, [this] {
      if (vpn_) async::runDetached(vpn_->load());
    });
    connect(vpn_, &VpnController::changed, this, &VpnScreen::rebuild);
    ticker_ = session->clock()->createTimer(this);
    ticker_->setSingleShot(false);
    connect(ticker_, &Timer::timeout, this, &VpnScreen::tick);
    ticker_->start(std::chrono::seconds(1));
    async::runDetached(vpn_->load());
  }
  TranslationsScope::watch(this, [this] {
    bar_->setParams({TranslationsScope::of(this)(QStringLiteral("apps.vpn.title")), bar_->params().actions,
                     breadcrumbs_});
    rebuild();
  });
  rebuild();
}

VpnScreen::~VpnScreen() = default;

VpnController* VpnScreen::controller() const { return vpn_; }

void VpnScreen::tick() {
  // Only the connected time moves between the controller's notifications.
  if (!vpn_ || vpn_->phase() != VpnPhase::connected || !detail_) return;
  rebuild();
}

void VpnScreen::rebuild() {
  const Translations& t = TranslationsScope::of(this);
  const VpnPhase phase = vpn_ ? vpn_->phase() : VpnPhase::unavailable;
  if (refresh_) refresh_->setEnabled(vpn_ && !busy(phase));
  detail_ = nullptr;
  QList<QWidget*> children;
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  const bool hasAssignments = vpn_ && !vpn_->assignments().isEmpty();
  if (phase == VpnPhase::loading && !hasAssignments) {
    column->addWidget(new ui::KivoBusyBar(nullptr, session_ ? session_->clock() : nullptr));
  } else if (phase == VpnPhase::unavailable) {
    auto* empty = new ui::EmptyState({t(QStringLiteral("vpn.unavailable.title")),
                                      t(QStringLiteral("vpn.unavailable.macos")), QString::fromLatin1(kPageIcon)});
    empty->setObjectName(QStringLiteral("vpn-unavailable"));
    column->addWidget(empty);
  } else if (hasAssignments) {
    column->addWidget(statusCard());
    if (!vpn_->reason().isEmpty()) {
      auto* notice = new ui::Notice({t.orRaw(vpn_->reason()), ui::NoticeTone::warning});
      notice->setObjectName(QStringLiteral("vpn-reason"));
      column->addWidget(notice);
    }
    if (vpn_->servers().size() > 1) {
      auto* heading = new ui::Label(t(QStringLiteral("vpn.servers.title")));
      heading->setFont(Theme::font(16, 600));
      column->addWidget(heading);
      column->addWidget(serverList());
    }
    if (QWidget* device = deviceLine()) column->addWidget(device);
  } else if (vpn_ && !vpn_->reason().isEmpty()) {
    QPointer<VpnController> vpn = vpn_;
    auto* notice = new ui::Notice({t.orRaw(vpn_->reason()), ui::NoticeTone::warning, [vpn] {
                                     if (vpn) async::runDetached(vpn->load());
                                   }});
    notice->setObjectName(QStringLiteral("vpn-reason"));
    column->addWidget(notice);
  } else {
    auto* empty = new ui::EmptyState(
        {t(QStringLiteral("vpn.none.title")), t(QStringLiteral("vpn.none.body")), QString::fromLatin1(kPageIcon)});
    empty->setObjectName(QStringLiteral("vpn-none"));
    column->addWidget(empty);
  }
  column->addStretch(1);
  children << new ui::KivoCentered({content, 720});
  auto* list = new ui::KivoPageList({children, QMargins(20, 20, 20, 20)});
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  if (list_) {
    delete layout->replaceWidget(list_, list);
    list_->hide();
    list_->deleteLater();
  } else {
    layout->addWidget(list, 1);
  }
  list_ = list;
}

QWidget* VpnScreen::statusCard() {
  const Translations& t = TranslationsScope::of(this);
  const VpnPhase phase = vpn_->phase();
  const QCborMap vpnSession = vpn_->vpnSession().value_or(QCborMap());
  const QCborMap server = JsonValues::obj(vpnSession, QStringLiteral("server"));
  const bool connected = phase == VpnPhase::connected;
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  auto* head = new QWidget(body);
  auto* row = new QHBoxLayout(head);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  const QString flag = connected ? vpnFlag(JsonValues::text(server, QStringLiteral("country_code"))) : QString();
  row->addWidget(new StatusBadge(connected, flag), 0, Qt::AlignTop);
  auto* lines = new QWidget(head);
  auto* texts = new QVBoxLayout(lines);
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(2);
  QString status;
  QString detail;
  switch (phase) {
    case VpnPhase::connected: {
      status = t(QStringLiteral("vpn.status.connectedTo"),
                 {{QStringLiteral("server"), JsonValues::text(server, QStringLiteral("name"))}});
      QStringList parts;
      const QString time = vpn_screen::since(vpnSession, session_ ? session_->clock()->now() : QDateTime());
      if (!time.isEmpty()) parts << time;
      parts << QStringLiteral("↓ ") + vpnBytes(vpn_->tunnelStatus().rxBytes);
      parts << QStringLiteral("↑ ") + vpnBytes(vpn_->tunnelStatus().txBytes);
      detail = parts.join(QStringLiteral("  ·  "));
      break;
    }
    case VpnPhase::connecting:
      status = t(QStringLiteral("vpn.status.connecting"));
      detail = t(QStringLiteral("vpn.status.connectingHint"));
      break;
    case VpnPhase::provisioning:
      status = t(QStringLiteral("vpn.status.provisioning"));
      detail = t(QStringLiteral("vpn.status.provisioningHint"));
      break;
    case VpnPhase::disconnecting:
      status = t(QStringLiteral("vpn.status.disconnecting"));
      detail = t(QStringLiteral("vpn.status.offHint"));
      break;
    default:
      status = t(QStringLiteral("vpn.status.off"));
      detail = t(QStringLiteral("vpn.status.offHint"));
  }
  auto* statusLabel = new ui::Label(status, lines);
  statusLabel->setObjectName(QStringLiteral("vpn-status"));
  statusLabel->setFont(Theme::font(18, 600));
  statusLabel->setWordWrap(true);
  auto* detailLabel = new ui::Label(detail, lines);
  detailLabel->setObjectName(QStringLiteral("vpn-detail"));
  detailLabel->setTextStyle(theme().text.bodyMedium, theme().scheme.onSurfaceVariant);
  detailLabel->setWordWrap(true);
  detail_ = detailLabel;
  texts->addWidget(statusLabel);
  texts->addWidget(detailLabel);
  row->addWidget(lines, 1);
  column->addWidget(head);

  // The assignment: a line for one, a select for several.
  const QList<QCborMap>& assignments = vpn_->assignments();
  QPointer<VpnController> vpn = vpn_;
  if (assignments.size() == 1) {
    auto* line = new ui::Label(
        t(QStringLiteral("vpn.connectsTo"), {{QStringLiteral("name"), vpn_screen::assignmentLabel(assignments.first())}}),
        body);
    line->setObjectName(QStringLiteral("vpn-connects-to"));
    line->setWordWrap(true);
    column->addWidget(line);
  } else {
    ui::KivoSelectFormField::Params select;
    for (const QCborMap& a : assignments) {
      select.items.append({JsonValues::text(a, QStringLiteral("key")), new ui::Label(vpn_screen::assignmentLabel(a))});
    }
    select.initialValue = vpn_->assignment() ? QVariant(*vpn_->assignment()) : QVariant();
    select.decoration.labelText = t(QStringLiteral("vpn.connectTo"));
    select.key = QStringLiteral("vpn-assignment");
    if (!live(phase)) {
      select.onChanged = [vpn](const QVariant& value) {
        if (vpn && value.isValid()) async::runDetached(vpn->choose(value.toString()));
      };
    }
    auto* field = new ui::KivoSelectFormField(select, body);
    field->setObjectName(QStringLiteral("vpn-assignment"));
    field->setEnabled(!live(phase));
    column->addWidget(field);
  }

  // The main button.
  ui::KitButton* main = nullptr;
  if (phase == VpnPhase::connected || phase == VpnPhase::disconnecting) {
    main = new ui::KitButton({ui::KitButton::Variant::Outlined, QStringLiteral("vpn.disconnect")}, body);
    main->setObjectName(QStringLiteral("vpn-disconnect"));
    main->setEnabled(connected);
    connect(main, &QAbstractButton::clicked, this, [vpn] {
      if (vpn) async::runDetached(vpn->disconnect());
    });
  } else if (phase == VpnPhase::provisioning) {
    main = new ui::KitButton({ui::KitButton::Variant::Outlined, QStringLiteral("common.cancel")}, body);
    main->setObjectName(QStringLiteral("vpn-cancel"));
    connect(main, &QAbstractButton::clicked, this, [vpn] {
      if (vpn) vpn->cancel();
    });
  } else {
    ui::KitButton::Params params{ui::KitButton::Variant::Filled, QStringLiteral("vpn.connect")};
    if (phase == VpnPhase::connecting) params.labelKey = QStringLiteral("vpn.status.connecting");
    main = new ui::KitButton(params, body);
    main->setObjectName(QStringLiteral("vpn-connect"));
    main->setEnabled(!busy(phase) && vpn_->device().has_value());
    connect(main, &QAbstractButton::clicked, this, [vpn] {
      if (vpn) async::runDetached(vpn->connect());
    });
  }
  main->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  column->addWidget(main);
  auto* card = new ui::KivoCard({body, QMargins(20, 20, 20, 20)});
  card->setObjectName(QStringLiteral("vpn-status-card"));
  return card;
}

QWidget* VpnScreen::serverList() {
  const Translations& t = TranslationsScope::of(this);
  const bool locked = live(vpn_->phase());
  QPointer<VpnController> vpn = vpn_;
  const QString assignment = vpn_->assignment().value_or(QString());
  auto* list = new QWidget;
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  const auto card = [&](const QString& key, bool selected, std::function<void()> tap, QWidget* leading,
                        const QString& title, const QString& subtitle, QWidget* trailing) {
    auto* c = new ServerCard(selected, locked ? std::function<void()>() : std::move(tap), list);
    c->setObjectName(key);
    auto* row = new QHBoxLayout(c);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(leading, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new ui::Label(title, c);
    titleLabel->setFont(Theme::font(14, 600));
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
      auto* sub = new ui::Label(subtitle, c);
      sub->setObjectName(key + QStringLiteral("-subtitle"));
      sub->setTextStyle(theme().text.bodyMedium, theme().scheme.onSurfaceVariant);
      sub->setWordWrap(true);
      texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
    column->addWidget(c);
  };
  card(QStringLiteral("vpn-server-auto"), !vpn_->serverId(),
       [vpn, assignment] {
         if (vpn) async::runDetached(vpn->choose(assignment));
       },
       new ui::IconView(QStringLiteral("bolt"), 24, theme().scheme.primary), t(QStringLiteral("vpn.servers.fastest")),
       t(QStringLiteral("vpn.servers.fastestHint")), nullptr);
  for (const QCborMap& server : vpn_->servers()) {
    const qint64 id = serverKey(server);
    const bool online = JsonValues::flag(server, QStringLiteral("online"));
    const QString flag = vpnFlag(JsonValues::text(server, QStringLiteral("country_code")));
    QWidget* leading = nullptr;
    if (flag.isEmpty()) {
      leading = new ui::IconView(QString::fromLatin1(kPageIcon), 24, theme().scheme.primary);
    } else {
      auto* flagLabel = new ui::Label(flag);
      flagLabel->setFont(Theme::font(22));
      leading = flagLabel;
    }
    QStringList parts;
    const QString city = JsonValues::text(server, QStringLiteral("city"));
    if (!city.isEmpty()) parts << city;
    if (online) {
      const qint64 load = JsonValues::parseWhole(JsonValues::text(server, QStringLiteral("load"))).value_or(0);
      parts << t(QStringLiteral("vpn.servers.load"), {{QStringLiteral("count"), QString::number(load)}});
    }
    auto* trailing = new QWidget;
    auto* state = new QHBoxLayout(trailing);
    state->setContentsMargins(0, 0, 0, 0);
    state->setSpacing(6);
    auto* dot = new ui::IconView(QStringLiteral("circle"), 10, online ? QColor(0x2E, 0x9E, 0x5B) : QColor(Qt::gray));
    state->addWidget(dot);
    auto* word = new ui::Label(t(online ? QStringLiteral("vpn.servers.online") : QStringLiteral("vpn.servers.offline")));
    word->setTextStyle(theme().text.bodyMedium, theme().scheme.onSurfaceVariant);
    state->addWidget(word);
    std::function<void()> tap;
    if (online) {
      tap = [vpn, assignment, id] {
        if (vpn) async::runDetached(vpn->choose(assignment, id));
      };
    }
    card(QStringLiteral("vpn-server-") + QString::number(id), vpn_->serverId() == id, std::move(tap), leading,
         JsonValues::text(server, QStringLiteral("name")), parts.join(QStringLiteral(" · ")), trailing);
  }
  return list;
}

QWidget* VpnScreen::deviceLine() {
  if (!vpn_->device()) return nullptr;
  const Translations& t = TranslationsScope::of(this);
  auto* line = new QWidget;
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* name = new ui::Label(
      t(QStringLiteral("vpn.device.this"), {{QStringLiteral("name"), JsonValues::text(*vpn_->device(), QStringLiteral("name"))}}),
      line);
  name->setObjectName(QStringLiteral("vpn-device"));
  name->setTextStyle(theme().text.bodyMedium, theme().scheme.onSurfaceVariant);
  name->setWordWrap(true);
  row->addWidget(name, 1);
  auto* remove = new ui::KitButton({ui::KitButton::Variant::Text, QStringLiteral("vpn.device.remove")}, line);
  remove->setObjectName(QStringLiteral("vpn-remove-device"));
  remove->setEnabled(!live(vpn_->phase()));
  connect(remove, &QAbstractButton::clicked, this, &VpnScreen::removeDevice);
  row->addWidget(remove);
  return line;
}

void VpnScreen::removeDevice() {
  QPointer<VpnScreen> self(this);
  const std::function<QWidget*()> builder = [] {
    auto* message = new ui::Label(i18n::text(QStringLiteral("vpn.device.removeBody")));
    message->setWordWrap(true);
    auto* cancel = new ui::KitButton({ui::KitButton::Variant::Text, QStringLiteral("common.cancel")});
    cancel->setObjectName(QStringLiteral("vpn-remove-device-cancel"));
    auto* confirm = new ui::KitButton({ui::KitButton::Variant::Filled, QStringLiteral("vpn.device.remove")});
    confirm->setObjectName(QStringLiteral("vpn-remove-device-confirm"));
    QObject::connect(cancel, &QAbstractButton::clicked, cancel, [cancel] { ui::modal::closeDialog(cancel); });
    QObject::connect(confirm, &QAbstractButton::clicked, confirm, [confirm] { ui::modal::closeDialog(confirm, true); });
    return new ui::KivoModal({i18n::text(QStringLiteral("vpn.device.removeTitle")), message, {cancel, confirm}, 440});
  };
  async::runDetached([](QPointer<VpnScreen> self, std::function<QWidget*()> builder) -> QCoro::Task<> {
    auto dialog = ui::modal::showKivoDialog(self, builder);
    const QVariant answer = co_await std::move(dialog);
    if (!self || answer != QVariant(true) || !self->vpn_) co_return;
    try {
      auto removal = self->vpn_->removeDevice();
      co_await std::move(removal);
    } catch (const std::exception& e) {
      if (self) ui::theme::showError(self, e);
    }
  }(self, builder));
}

void VpnScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ui::theme::pageCanvas(this));
}

}  // namespace kivo::features
