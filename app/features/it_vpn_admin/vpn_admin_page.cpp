#include "features/it_vpn_admin/vpn_admin_page.h"

#include <kivo/clock.h>

#include <cmath>

#include <QHBoxLayout>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/business/office_writes.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "features/it_inventory/it_child_dialog.h"
#include "features/it_vpn_admin/vpn_admin_dialogs.h"
#include "features/office_shared/office_table.h"
#include "features/office_shared/office_text.h"
#include "ui/kit/controls.h"
#include "ui/kit/filter_wrap.h"
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/modal.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page_list.h"
#include "ui/shell/breadcrumbs.h"
#include "ui/shell/module_registry.h"
#include "ui/shell/office_feedback.h"
#include "ui/shell/page_bar.h"
#include "ui/theme/theme.h"

namespace kivo::it_vpn_admin {

namespace vpn_admin {

namespace {

const QString kDash = QStringLiteral("—");

QString orDash(const QString& text) { return text.isEmpty() ? kDash : text; }

QString joinNonEmpty(const QStringList& parts, const QString& separator) {
  QStringList kept;
  for (const QString& part : parts)
    if (!part.isEmpty()) kept << part;
  return kept.join(separator);
}

// The key's text when the table has it, else `fallback`.
QString knownOr(const Translations& t, const QString& key, const QString& fallback) {
  return t.has(key) ? t(key) : fallback;
}

QString nested(const QCborMap& row, const char* object, const char* field) {
  return JsonValues::text(JsonValues::obj(row, QString::fromLatin1(object)), QString::fromLatin1(field));
}

QString clusterCell(const QCborMap& row, const QString& column, const Translations& t) {
  if (column == u"name") {
    const QString name = JsonValues::text(row, QStringLiteral("name"));
    const QString description = JsonValues::text(row, QStringLiteral("description"));
    return description.isEmpty() ? name : name + QStringLiteral(" · ") + description;
  }
  if (column == u"country") return orDash(JsonValues::text(row, QStringLiteral("country_code")));
  if (column == u"servers") return QString::number(JsonValues::number(row, QStringLiteral("servers_count")));
  if (column == u"assigned") {
    const qint64 count = JsonValues::number(row, QStringLiteral("assignments_count"));
    if (count == 1) return t(QStringLiteral("it.vpn.people_one"));
    return t(QStringLiteral("it.vpn.people"), {{QStringLiteral("count"), QString::number(count)}});
  }
  if (column == u"status")
    return t(JsonValues::flag(row, QStringLiteral("is_active")) ? QStringLiteral("it.vpn.status.active")
                                                                  : QStringLiteral("it.vpn.status.off"));
  return {};
}

QString serverCell(const QCborMap& row, const QString& column, const Translations& t) {
  if (column == u"label") return JsonValues::text(row, QStringLiteral("label"));
  if (column == u"server") {
    const QString endpoint = JsonValues::text(row, QStringLiteral("endpoint"));
    return orDash(nested(row, "server", "name")) + QStringLiteral(" · ") +
           (endpoint.isEmpty() ? t(QStringLiteral("it.vpn.no_endpoint")) : endpoint);
  }
  if (column == u"location")
    return orDash(joinNonEmpty(
        {JsonValues::text(row, QStringLiteral("city")), JsonValues::text(row, QStringLiteral("country_code"))},
        QStringLiteral(", ")));
  if (column == u"clusters") return orDash(JsonValues::texts(row, QStringLiteral("clusters")).join(QStringLiteral(", ")));
  if (column == u"connected") return JsonValues::text(row, QStringLiteral("connected"), QStringLiteral("0"));
  if (column == u"agent") {
    const QString key = QStringLiteral("it.vpn.status.") + JsonValues::text(row, QStringLiteral("status"));
    return knownOr(t, key, key);
  }
  return {};
}

QString assignmentCell(const QCborMap& row, const QString& column, const Translations& t) {
  if (column == u"person")
    return joinNonEmpty({orDash(nested(row, "user", "name")), nested(row, "user", "email")}, QStringLiteral(" · "));
  if (column == u"target") {
    const QString kind = QStringLiteral("it.vpn.kind.") + JsonValues::text(row, QStringLiteral("kind"));
    return knownOr(t, kind, kind) + QStringLiteral(" · ") + orDash(nested(row, "target", "name"));
  }
  if (column == u"assigned") {
    const QString date = office_shared::officeDate(row.value(QStringLiteral("created_at")));
    return orDash(date.section(u' ', 0, 0));
  }
  return {};
}

QString deviceCell(const QCborMap& row, const QString& column, const Translations& t) {
  if (column == u"device") {
    const QString platform = JsonValues::text(row, QStringLiteral("platform"));
    return JsonValues::text(row, QStringLiteral("name")) + QStringLiteral(" · ") +
           knownOr(t, QStringLiteral("it.vpn.platform.") + platform, platform);
  }
  if (column == u"person") return orDash(nested(row, "user", "name"));
  if (column == u"servers")
    return JsonValues::flag(row, QStringLiteral("revoked")) ? kDash
                                                            : JsonValues::text(row, QStringLiteral("servers"), QStringLiteral("0"));
  if (column == u"last") return ago(row.value(QStringLiteral("last_connected_at")), t);
  return {};
}

QString sessionCell(const QCborMap& row, const QString& column, const Translations& t) {
  if (column == u"person") return orDash(nested(row, "user", "name"));
  if (column == u"device") return orDash(nested(row, "device", "name"));
  if (column == u"server")
    return joinNonEmpty({orDash(nested(row, "server", "label")), nested(row, "cluster", "name")}, QStringLiteral(" · "));
  if (column == u"since") return ago(row.value(QStringLiteral("connected_at")), t);
  if (column == u"traffic")
    return bytes(row.value(QStringLiteral("rx_bytes"))) + QStringLiteral(" / ") + bytes(row.value(QStringLiteral("tx_bytes")));
  return {};
}

}  // namespace

const QStringList& tabs() {
  static const QStringList list = {QStringLiteral("clusters"), QStringLiteral("servers"), QStringLiteral("assignments"),
                                   QStringLiteral("devices"), QStringLiteral("sessions")};
  return list;
}

QString bytes(const QCborValue& value) {
  bool ok = false;
  double n = value.isUndefined() || value.isNull() ? 0 : JsonValues::textOf(value).trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(n)) n = 0;
  constexpr double kKb = 1024.0, kMb = kKb * 1024, kGb = kMb * 1024;
  if (n < kKb) return (n == std::floor(n) ? QString::number(qint64(n)) : QString::number(n)) + QStringLiteral(" B");
  if (n < kMb) return QString::number(n / kKb, 'f', 1) + QStringLiteral(" KB");
  if (n < kGb) return QString::number(n / kMb, 'f', 1) + QStringLiteral(" MB");
  return QString::number(n / kGb, 'f', 1) + QStringLiteral(" GB");
}

QString ago(const QCborValue& value, const Translations& t) {
  const bool present = !value.isUndefined() && !value.isNull() && !JsonValues::textOf(value).isEmpty();
  return present ? office_shared::officeDate(value) : t(QStringLiteral("it.vpn.never"));
}

QList<QPair<QString, QString>> columns(const QString& tab) {
  const auto pair = [](const char* key, const char* label) {
    return QPair<QString, QString>(QString::fromLatin1(key), QStringLiteral("it.vpn.columns.") + QString::fromLatin1(label));
  };
  if (tab == u"clusters")
    return {pair("name", "name"), pair("country", "country"), pair("servers", "servers"),
            pair("assigned", "assigned_to"), pair("status", "status")};
  if (tab == u"servers")
    return {pair("label", "shown_as"), pair("server", "server"), pair("location", "location"),
            pair("clusters", "clusters"), pair("connected", "connected"), pair("agent", "agent")};
  if (tab == u"assignments")
    return {pair("person", "person"), pair("target", "can_connect_to"), pair("assigned", "assigned")};
  if (tab == u"devices")
    return {pair("device", "device"), pair("person", "person"), pair("servers", "servers"), pair("last", "last_connected")};
  if (tab == u"sessions")
    return {pair("person", "person"), pair("device", "device"), pair("server", "server"), pair("since", "since"),
            pair("traffic", "traffic")};
  return {};
}

QString cellText(const QString& tab, const QCborMap& row, const QString& column, const Translations& t) {
  if (tab == u"clusters") return clusterCell(row, column, t);
  if (tab == u"servers") return serverCell(row, column, t);
  if (tab == u"assignments") return assignmentCell(row, column, t);
  if (tab == u"devices") return deviceCell(row, column, t);
  if (tab == u"sessions") return sessionCell(row, column, t);
  return {};
}

bool filtered(const QString& tab) { return tab == u"assignments" || tab == u"devices"; }

QString emptyKey(const QString& tab, const QString& query) {
  if (filtered(tab) && !query.trimmed().isEmpty()) return QStringLiteral("it.vpn.empty.filtered");
  return QStringLiteral("it.vpn.empty.") + tab;
}

QString rowsPath(const QString& tab, const QString& query) {
  if (tab != u"assignments" && tab != u"devices" && tab != u"sessions") return {};
  QString path = QStringLiteral("/api/v1/it/vpn/") + tab;
  const QString q = query.trimmed();
  if (tab != u"sessions" && !q.isEmpty()) path += QStringLiteral("?q=") + QString::fromLatin1(QUrl::toPercentEncoding(q));
  return path;
}

QString segment(const QCborMap& row) {
  return QString::fromLatin1(QUrl::toPercentEncoding(JsonValues::text(row, QStringLiteral("id"))));
}

}  // namespace vpn_admin

namespace vpn_admin_detail {

constexpr char kTablePrefix[][16] = {"vpn-cluster", "vpn-server", "vpn-assignment", "vpn-device", "vpn-session"};

QString prefixOf(const QString& tab) {
  const qsizetype at = vpn_admin::tabs().indexOf(tab);
  return at < 0 ? QString() : QString::fromLatin1(kTablePrefix[at]);
}

QString idText(const QCborMap& row) { return JsonValues::text(row, QStringLiteral("id")); }

}  // namespace vpn_admin_detail

using namespace vpn_admin_detail;

VpnAdminPage::VpnAdminPage(Session* session, QList<ui::KivoCrumb> breadcrumbs, QWidget* parent)
    : KitWidget(parent),
      session_(session),
      breadcrumbs_(std::move(breadcrumbs)),
      clock_(session ? session->clock() : Clock::instance()) {
  setObjectName(QStringLiteral("vpn-admin-page"));
  writes_ = ui::createOfficeWrites(session, this, clock_);
  debounce_ = clock_->createTimer(this);
  debounce_->setSingleShot(true);
  connect(debounce_, &Timer::timeout, this, [this] { async::runDetached(load()); });

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const bool allowed = session && session->can(QStringLiteral("manage-infra"));
  ui::KivoAppBar::Params bar;
  bar.title = i18n::text(QStringLiteral("it.vpn.nav.title"));
  bar_ = ui::navigation::kivoAppBar(bar, this);
  column->addWidget(bar_);

  if (!allowed) {
    loading_ = false;
    auto* denied = new ui::Label(i18n::text(QStringLiteral("it.ui.no_access")));
    denied->setObjectName(QStringLiteral("vpn-no-access"));
    denied->setAlignment(Qt::AlignCenter);
    denied->setWordWrap(true);
    denied->setTextStyle(ui::Theme::of(this).text.bodyMedium);
    column->addWidget(denied, 1);
    TranslationsScope::watch(this, [this, denied] {
      ui::KivoAppBar::Params p = bar_->params();
      p.title = i18n::text(QStringLiteral("it.vpn.nav.title"));
      bar_->setParams(p);
      denied->setText(i18n::text(QStringLiteral("it.ui.no_access")));
    });
    return;
  }

  buildControls();
  connect(writes_, &OfficeWrites::changed, this, [this] { rebuild(); });
  TranslationsScope::watch(this, [this] {
    ui::KivoAppBar::Params p = bar_->params();
    p.title = i18n::text(QStringLiteral("it.vpn.nav.title"));
    bar_->setParams(p);
    refreshControls();
    rebuild();
  });
  refreshControls();
  async::runDetached(load());
}

VpnAdminPage::~VpnAdminPage() {
  debounce_->stop();
}

QList<QCborMap> VpnAdminPage::clusters() const { return JsonValues::list(overview_, QStringLiteral("clusters")); }
QList<QCborMap> VpnAdminPage::servers() const { return JsonValues::list(overview_, QStringLiteral("servers")); }
office_shared::OfficeTable* VpnAdminPage::table() const { return table_.data(); }
ui::KitButton* VpnAdminPage::newClusterButton() const { return newCluster_.data(); }
ui::KitButton* VpnAdminPage::assignButton() const { return assign_.data(); }

void VpnAdminPage::buildControls() {
  QList<QWidget*> filters;
  for (const QString& tab : vpn_admin::tabs()) {
    auto* chip = new ui::KitChip({QString(), tab == tab_});
    chip->setObjectName(QStringLiteral("vpn-tab-") + tab);
    connect(chip, &QAbstractButton::clicked, this, [this, tab] { select(tab); });
    chips_ << chip;
    filters << chip;
  }
  filterText_ = new ui::TextController({}, this);
  ui::KivoInput::Params input;
  input.controller = filterText_;
  input.key = QStringLiteral("vpn-filter");
  input.prefixIcon = QStringLiteral("search");
  input.showLabel = false;
  input.onChanged = [this](const QString& text) { setQuery(text); };
  filter_ = new ui::KivoInput(input);
  filter_->setFixedWidth(240);
  filters << filter_;
  auto* wrap = new ui::KivoFilterWrap({filters, 8, 8, ui::FlowLayout::RunAlignment::Center});
  wrap->setObjectName(QStringLiteral("vpn-filters"));

  auto* subtitle = new ui::Label(QString());
  subtitle->setObjectName(QStringLiteral("vpn-subtitle"));
  subtitle->setWordWrap(true);

  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("vpn-content"));
  auto* rows = new QVBoxLayout(content_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(12);
  // The subtitle and the filters, 12 apart and 12 above the rest.
  auto* head = new QWidget;
  auto* headColumn = new QVBoxLayout(head);
  headColumn->setContentsMargins(0, 0, 0, 12);
  headColumn->setSpacing(12);
  headColumn->addWidget(subtitle);
  headColumn->addWidget(wrap);
  const QList<QWidget*> children = {head, new ui::OfficeFeedback(writes_, nullptr, clock_), content_};
  list_ = new ui::KivoPageList({children, QMargins(20, 16, 20, 20)});
  layout()->addWidget(list_);
}

void VpnAdminPage::refreshControls() {
  const Translations& t = TranslationsScope::of(this);
  for (int i = 0; i < chips_.size(); ++i) {
    const QString tab = vpn_admin::tabs()[i];
    chips_[i]->setParams({t(QStringLiteral("it.vpn.tabs.") + tab), tab == tab_});
  }
  ui::KivoInput::Params input = filter_->params();
  input.hint = t(QStringLiteral("it.vpn.filter"));
  filter_->setParams(input);
  filter_->setVisible(vpn_admin::filtered(tab_));
  if (auto* subtitle = list_->findChild<ui::Label*>(QStringLiteral("vpn-subtitle"))) {
    subtitle->setText(t(QStringLiteral("it.vpn.subtitle")));
    const ui::Theme& theme = ui::Theme::of(this);
    subtitle->setTextStyle(theme.text.bodyMedium, theme.scheme.onSurfaceVariant);
  }
  // One action by tab; the bar owns it, so another tab's action is made
  // anew (the bar deletes the one it no longer shows).
  const QString wanted = tab_ == u"clusters"      ? QStringLiteral("vpn-new-cluster")
                         : tab_ == u"assignments" ? QStringLiteral("vpn-assign")
                                                  : QString();
  const QList<QWidget*> shown = bar_->params().actions;
  if ((shown.isEmpty() ? QString() : shown.first()->objectName()) != wanted) {
    newCluster_ = nullptr;
    assign_ = nullptr;
    ui::KivoAppBar::Params bar = bar_->params();
    bar.actions.clear();
    if (wanted == u"vpn-new-cluster") {
      newCluster_ = new ui::KitButton(QStringLiteral("it.vpn.actions.new_cluster"), ui::KitButton::Variant::Filled);
      newCluster_->setObjectName(wanted);
      connect(newCluster_, &QAbstractButton::clicked, this, [this] { async::runDetached(editCluster()); });
      bar.actions << newCluster_;
    } else if (wanted == u"vpn-assign") {
      assign_ = new ui::KitButton(QStringLiteral("it.vpn.actions.assign"), ui::KitButton::Variant::Filled);
      assign_->setObjectName(wanted);
      connect(assign_, &QAbstractButton::clicked, this, [this] { async::runDetached(assign()); });
      bar.actions << assign_;
    }
    bar_->setParams(bar);
  }
  const bool busy = writes_->busy() || loading_;
  if (newCluster_) newCluster_->setEnabled(!busy);
  if (assign_) assign_->setEnabled(!busy);
}

void VpnAdminPage::select(const QString& tab) {
  if (!vpn_admin::tabs().contains(tab)) return;
  tab_ = tab;
  debounce_->stop();
  query_.clear();
  filterText_->setText({});
  debounce_->stop();
  rows_.clear();
  refreshControls();
  async::runDetached(load());
}

void VpnAdminPage::setQuery(const QString& text) {
  if (text == query_) return;
  query_ = text;
  debounce_->stop();
  debounce_->start(kFilterDelay);
}

QCoro::Task<> VpnAdminPage::load() {
  QPointer<VpnAdminPage> self(this);
  const int seq = ++loadSeq_;
  loading_ = true;
  loadError_.clear();
  rebuild();
  const QString path = vpn_admin::rowsPath(tab_, query_);
  const QPointer<Session> session = session_;
  QCborMap overview;
  QList<QCborMap> rows;
  QString failure;
  try {
    if (!session) throw ApiException::closedClient();
    auto first = session->client()->request(QStringLiteral("/api/v1/it/vpn"));
    overview = co_await std::move(first);
    if (!path.isEmpty()) {
      if (!session) throw ApiException::closedClient();
      auto second = session->client()->request(path);
      const QCborMap reply = co_await std::move(second);
      rows = JsonValues::list(reply, QStringLiteral("rows"));
    }
  } catch (const std::exception& e) {
    failure = api::errorText(e);
  }
  if (!self || seq != self->loadSeq_) co_return;
  if (failure.isEmpty()) {
    self->overview_ = overview;
    self->rows_ = rows;
  } else {
    self->loadError_ = failure;
  }
  self->loading_ = false;
  self->rebuild();
}

void VpnAdminPage::rebuild() {
  if (!content_) return;
  const Translations& t = TranslationsScope::of(this);
  refreshControls();
  auto* column = static_cast<QVBoxLayout*>(content_->layout());
  // Everything but the table is made again; the table is kept (with its
  // scroll position) and given the new rows.
  for (int i = column->count() - 1; i >= 0; --i) {
    QLayoutItem* item = column->itemAt(i);
    if (item->widget() && item->widget() == table_.data()) continue;
    column->takeAt(i);
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  if (loading_) {
    auto* busy = new ui::KivoBusyBar(nullptr, clock_);
    busy->setObjectName(QStringLiteral("vpn-loading"));
    column->insertWidget(0, busy);
  }
  if (!loadError_.isEmpty()) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* text = new ui::Label(t.orRaw(loadError_), row);
    text->setObjectName(QStringLiteral("vpn-load-error"));
    text->setWordWrap(true);
    text->setTextStyle(ui::Theme::of(this).text.bodyMedium, ui::Theme::of(this).scheme.error);
    line->addWidget(text, 1);
    auto* retry = new ui::KitButton(QStringLiteral("common.retry"), ui::KitButton::Variant::Outlined, row);
    retry->setObjectName(QStringLiteral("vpn-retry"));
    connect(retry, &QAbstractButton::clicked, this, [this] { async::runDetached(load()); });
    line->addWidget(retry);
    column->insertWidget(column->count() - (table_ ? 1 : 0), row);
  }
  const bool showTable = !loading_ && loadError_.isEmpty();
  if (showTable && tab_ == u"servers") {
    auto* help = new ui::Label(t(QStringLiteral("it.vpn.servers_help")));
    help->setObjectName(QStringLiteral("vpn-servers-help"));
    help->setWordWrap(true);
    help->setTextStyle(ui::Theme::of(this).text.bodyMedium, ui::Theme::of(this).scheme.onSurfaceVariant);
    column->insertWidget(column->count() - (table_ ? 1 : 0), help);
  }
  if (!showTable) {
    if (table_) table_->hide();
    return;
  }
  office_shared::OfficeTable::Params p;
  p.id = prefixOf(tab_);
  if (tab_ == u"clusters") {
    p.rows = clusters();
  } else if (tab_ == u"servers") {
    p.rows = servers();
  } else {
    p.rows = rows_;
  }
  for (const auto& [key, label] : vpn_admin::columns(tab_)) p.columns.append({key, t(label)});
  const QString tab = tab_;
  const QPointer<VpnAdminPage> self(this);
  p.cellText = [self, tab](const QCborMap& row, const QString& column) {
    return self ? vpn_admin::cellText(tab, row, column, TranslationsScope::of(self.data())) : QString();
  };
  const bool saving = writes_->busy();
  const bool canOpen = session_ && session_->can(QStringLiteral("view-infra"));
  if (tab == u"clusters") {
    p.actions = [saving](const QCborMap& row) {
      return QList<ui::KivoCellAction>{
          {QStringLiteral("vpn-cluster-edit-") + idText(row), QStringLiteral("edit"), QStringLiteral("it.ui.edit")},
          {QStringLiteral("vpn-cluster-delete-") + idText(row), QStringLiteral("delete"), QStringLiteral("it.ui.delete"),
           !saving}};
    };
    p.onOpen = [self](const QCborMap& row) {
      if (self) async::runDetached(self->editCluster(row));
    };
  } else if (tab == u"servers") {
    p.actions = [canOpen](const QCborMap& row) {
      QList<ui::KivoCellAction> out{
          {QStringLiteral("vpn-server-edit-") + idText(row), QStringLiteral("edit"), QStringLiteral("it.ui.edit")}};
      if (canOpen && !JsonValues::obj(row, QStringLiteral("server")).isEmpty())
        out.append({QStringLiteral("vpn-server-open-") + idText(row), QStringLiteral("open_in_new"),
                    QStringLiteral("it.ui.open")});
      return out;
    };
    p.onOpen = [self](const QCborMap& row) {
      if (self) async::runDetached(self->editServer(row));
    };
  } else if (tab == u"assignments") {
    p.actions = [saving](const QCborMap& row) {
      return QList<ui::KivoCellAction>{{QStringLiteral("vpn-assignment-remove-") + idText(row), QStringLiteral("link_off"),
                                        QStringLiteral("it.vpn.actions.remove"), !saving}};
    };
  } else if (tab == u"devices") {
    p.actions = [saving](const QCborMap& row) {
      QList<ui::KivoCellAction> out;
      if (JsonValues::flag(JsonValues::obj(row, QStringLiteral("can")), QStringLiteral("revoke")))
        out.append({QStringLiteral("vpn-device-revoke-") + idText(row), QStringLiteral("block"),
                    QStringLiteral("it.vpn.actions.remove"), !saving});
      return out;
    };
    p.actionsText = [self](const QCborMap&) {
      return self ? TranslationsScope::of(self.data())(QStringLiteral("it.vpn.status.removed")) : QString();
    };
  }
  p.onAction = [self](const QCborMap& row, const QString& actionId) {
    if (self) self->act(row, actionId);
  };
  p.emptyText = t(vpn_admin::emptyKey(tab_, query_));
  if (table_) {
    table_->setParams(p);
    table_->show();
  } else {
    table_ = new office_shared::OfficeTable(p);
    column->addWidget(table_);
  }
}

void VpnAdminPage::act(const QCborMap& row, const QString& actionId) {
  const Translations& t = TranslationsScope::of(this);
  const QString id = idText(row);
  const QString name = JsonValues::text(row, QStringLiteral("name"));
  const QString segment = vpn_admin::segment(row);
  if (actionId == QStringLiteral("vpn-cluster-edit-") + id) {
    async::runDetached(editCluster(row));
  } else if (actionId == QStringLiteral("vpn-cluster-delete-") + id) {
    async::runDetached(run(QStringLiteral("clusters/") + segment, QStringLiteral("DELETE"),
                           t(QStringLiteral("it.vpn.confirm.delete_cluster"), {{QStringLiteral("name"), name}}),
                           t(QStringLiteral("it.ui.delete")), QStringLiteral("it.vpn.flash.cluster_deleted")));
  } else if (actionId == QStringLiteral("vpn-server-edit-") + id) {
    async::runDetached(editServer(row));
  } else if (actionId == QStringLiteral("vpn-server-open-") + id) {
    openServer(row);
  } else if (actionId == QStringLiteral("vpn-assignment-remove-") + id) {
    async::runDetached(run(QStringLiteral("assignments/") + segment, QStringLiteral("DELETE"),
                           t(QStringLiteral("it.vpn.confirm.remove_assignment")), t(QStringLiteral("it.vpn.actions.remove")),
                           QStringLiteral("it.vpn.flash.assignment_removed")));
  } else if (actionId == QStringLiteral("vpn-device-revoke-") + id) {
    async::runDetached(run(QStringLiteral("devices/") + segment + QStringLiteral("/revoke"), QStringLiteral("POST"),
                           t(QStringLiteral("it.vpn.confirm.revoke_device"), {{QStringLiteral("name"), name}}),
                           t(QStringLiteral("it.vpn.actions.remove")), QStringLiteral("it.vpn.flash.device_revoked")));
  }
}

QCoro::Task<> VpnAdminPage::run(QString path, QString method, QString message, QString confirmLabel, QString doneKey) {
  QPointer<VpnAdminPage> self(this);
  const QPointer<OfficeWrites> writes = writes_;
  auto asking = writes->confirm(std::move(message), {std::move(confirmLabel)});
  const bool confirmed = co_await std::move(asking);
  if (!confirmed || !self) co_return;
  auto sending = self->writes_->send(QStringLiteral("it/vpn/") + path, {method});
  const std::optional<QCborMap> reply = co_await std::move(sending);
  if (!reply || !self) co_return;
  self->writes_->flash(TranslationsScope::of(self.data())(doneKey));
  async::runDetached(self->load());
}

QCoro::Task<QString> VpnAdminPage::sendFromDialog(QPointer<VpnAdminPage> page, QString path, QString method,
                                                  QCborMap body, QString doneKey) {
  // A page that went sends nothing; its dialog just closes.
  if (!page) co_return QString();
  auto sending = page->writes_->send(path, {method, body});
  const std::optional<QCborMap> reply = co_await std::move(sending);
  if (!page) co_return QString();
  const Translations& t = TranslationsScope::of(page.data());
  if (!reply) {
    // None without an error: another write of the page is still running.
    const QString error = page->writes_->error();
    co_return error.isEmpty() ? t(QStringLiteral("business.validate.inProgress")) : error;
  }
  page->writes_->flash(t(doneKey));
  async::runDetached(page->load());
  co_return QString();
}

QCoro::Task<> VpnAdminPage::editCluster(std::optional<QCborMap> cluster) {
  const QPointer<VpnAdminPage> self(this);
  const QString path = cluster ? QStringLiteral("it/vpn/clusters/") + vpn_admin::segment(*cluster)
                               : QStringLiteral("it/vpn/clusters");
  const QString method = cluster ? QStringLiteral("PUT") : QStringLiteral("POST");
  const VpnDialogSave save = [self, path, method](QCborMap body) {
    return sendFromDialog(self, path, method, std::move(body), QStringLiteral("it.vpn.flash.cluster_saved"));
  };
  const QList<QCborMap> servers = this->servers();
  const std::function<QWidget*()> build = [cluster, servers, save]() -> QWidget* {
    return new ClusterDialog(cluster, servers, save);
  };
  auto dialog = ui::modal::showKivoDialog(this, build);
  co_await std::move(dialog);
}

QCoro::Task<> VpnAdminPage::editServer(QCborMap row) {
  const QPointer<VpnAdminPage> self(this);
  const QString path = QStringLiteral("it/vpn/servers/") + vpn_admin::segment(row);
  it_inventory::ItChildDialog::Params p;
  p.title = QStringLiteral("it.vpn.form.server_title");
  p.fields = {it_inventory::ItField(QStringLiteral("display_name")), it_inventory::ItField(QStringLiteral("country_code")),
              it_inventory::ItField(QStringLiteral("city"))};
  p.values = row;
  p.label = [](const Translations& t, const QString& key) {
    static const QHash<QString, QString> names = {{QStringLiteral("display_name"), QStringLiteral("name")},
                                                  {QStringLiteral("country_code"), QStringLiteral("country")},
                                                  {QStringLiteral("city"), QStringLiteral("city")}};
    return t(QStringLiteral("it.vpn.form.") + names.value(key, key));
  };
  p.hints = {{QStringLiteral("display_name"), QStringLiteral("it.vpn.form.server_name_placeholder")}};
  p.save = [self, path](QCborMap body) {
    return sendFromDialog(self, path, QStringLiteral("PUT"), std::move(body), QStringLiteral("it.vpn.flash.server_saved"));
  };
  auto dialog = it_inventory::ItChildDialog::show(this, p);
  co_await std::move(dialog);
}

void VpnAdminPage::openServer(const QCborMap& row) {
  ui::Navigator* nav = ui::Navigator::of(this);
  const QCborMap server = JsonValues::obj(row, QStringLiteral("server"));
  if (!nav || server.isEmpty()) return;
  ui::ModuleContext context;
  context.session = session_.data();
  context.area = QStringLiteral("servers");
  context.id = JsonValues::number(server, QStringLiteral("id"));
  context.record = server;
  context.breadcrumbs = breadcrumbs_;
  context.breadcrumbs.append(ui::KivoBreadcrumb::toRoute(this, i18n::text(QStringLiteral("it.vpn.nav.title"))));
  QWidget* page = ui::ModuleRegistry::instance().create(QStringLiteral("ItDetailPage"), context);
  nav->push(new ui::Route(ui::Route::Kind::Page, page, QStringLiteral("it-detail")));
}

QCoro::Task<> VpnAdminPage::assign() {
  const QPointer<VpnAdminPage> self(this);
  const VpnDialogSave save = [self](QCborMap body) {
    return sendFromDialog(self, QStringLiteral("it/vpn/assignments"), QStringLiteral("POST"), std::move(body),
                          QStringLiteral("it.vpn.flash.assigned"));
  };
  Session* session = session_.data();
  const QList<QCborMap> clusters = this->clusters();
  const QList<QCborMap> servers = this->servers();
  const QPointer<Session> guard(session);
  const std::function<QWidget*()> build = [guard, clusters, servers, save]() -> QWidget* {
    return new AssignDialog(guard.data(), clusters, servers, save);
  };
  auto dialog = ui::modal::showKivoDialog(this, build);
  co_await std::move(dialog);
}

void VpnAdminPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ui::theme::pageCanvas(this));
}

}  // namespace kivo::it_vpn_admin
