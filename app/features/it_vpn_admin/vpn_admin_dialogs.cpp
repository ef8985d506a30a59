#include "features/it_vpn_admin/vpn_admin_dialogs.h"

#include <kivo/clock.h>

#include <QCborArray>
#include <QCborValue>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "ui/kit/controls.h"
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/loading.h"
#include "ui/kit/notices.h"
#include "ui/kit/select.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

namespace kivo::it_vpn_admin {

namespace vpn_dialogs_detail {

QCborValue textOrNull(const QString& text) {
  const QString trimmed = text.trimmed();
  return trimmed.isEmpty() ? QCborValue(QCborValue::Null) : QCborValue(trimmed);
}

// A record's "id" read as text and parsed as an integer; 0 when it is not one.
qint64 idOf(const QCborMap& row) {
  return JsonValues::parseWhole(JsonValues::text(row, QStringLiteral("id"))).value_or(0);
}

QString joinNonEmpty(const QStringList& parts, const QString& separator) {
  QStringList kept;
  for (const QString& part : parts)
    if (!part.isEmpty()) kept << part;
  return kept.join(separator);
}

// The error line under a field, in the error colour and hidden until needed.
ui::Label* errorLine(const QString& key, QWidget* parent) {
  auto* label = new ui::Label({}, parent);
  label->setObjectName(key);
  label->setWordWrap(true);
  label->hide();
  return label;
}

void showErrorLine(ui::Label* label, const QString& text, const ui::Theme& theme) {
  label->setText(text);
  label->setTextStyle(theme.text.bodySmall, theme.scheme.error);
  label->setVisible(!text.isEmpty());
}

void setInputEnabled(ui::KivoInput* input, bool enabled) {
  if (input->params().enabled == enabled) return;
  ui::KivoInput::Params p = input->params();
  p.enabled = enabled;
  input->setParams(p);
}

}  // namespace vpn_dialogs_detail

using namespace vpn_dialogs_detail;

// ---- ClusterDialog ----

ClusterDialog::ClusterDialog(std::optional<QCborMap> cluster, QList<QCborMap> servers, VpnDialogSave save,
                             QWidget* parent)
    : KivoModal({}, parent), cluster_(std::move(cluster)), servers_(std::move(servers)), save_(std::move(save)) {
  setObjectName(QStringLiteral("vpn-cluster-dialog"));
  const QCborMap row = cluster_.value_or(QCborMap());
  name_ = new ui::TextController(JsonValues::text(row, QStringLiteral("name")), this);
  country_ = new ui::TextController(JsonValues::text(row, QStringLiteral("country_code")), this);
  description_ = new ui::TextController(JsonValues::text(row, QStringLiteral("description")), this);
  if (cluster_) {
    active_ = JsonValues::flag(row, QStringLiteral("is_active"));
    // Ids come as numbers or texts; anything that is no whole number is skipped.
    const QCborValue ids = row.value(QStringLiteral("server_ids"));
    if (ids.isArray()) {
      for (const QCborValue& id : ids.toArray()) {
        const std::optional<qint64> parsed =
            id.isString() || id.isInteger() ? JsonValues::parseWhole(JsonValues::textOf(id)) : std::nullopt;
        if (parsed) picked_.insert(*parsed);
      }
    }
  }

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  error_ = new ui::Notice({{}, ui::NoticeTone::error, {}, nullptr, QMargins()}, body);
  error_->setObjectName(QStringLiteral("vpn-dialog-error"));
  error_->hide();
  column->addWidget(error_);

  auto* nameBox = new QWidget(body);
  auto* nameColumn = new QVBoxLayout(nameBox);
  nameColumn->setContentsMargins(0, 0, 0, 0);
  nameColumn->setSpacing(4);
  ui::KivoInput::Params nameParams;
  nameParams.controller = name_;
  nameParams.required = true;
  nameParams.key = QStringLiteral("vpn-cluster-name");
  nameParams.onChanged = [this](const QString&) {
    if (tried_) refresh();
  };
  nameInput_ = new ui::KivoInput(nameParams, nameBox);
  nameColumn->addWidget(nameInput_);
  nameError_ = errorLine(QStringLiteral("vpn-cluster-name-error"), nameBox);
  nameColumn->addWidget(nameError_);
  column->addWidget(nameBox);

  ui::KivoInput::Params countryParams;
  countryParams.controller = country_;
  countryParams.maxLength = 2;
  countryParams.showCounter = false;
  countryParams.capitalization = ui::TextCapitalization::none;
  countryParams.key = QStringLiteral("vpn-cluster-country");
  countryInput_ = new ui::KivoInput(countryParams, body);
  column->addWidget(countryInput_);

  ui::KivoInput::Params descriptionParams;
  descriptionParams.controller = description_;
  descriptionParams.key = QStringLiteral("vpn-cluster-description");
  descriptionInput_ = new ui::KivoInput(descriptionParams, body);
  column->addWidget(descriptionInput_);

  serversHeading_ = new ui::Label({}, body);
  column->addWidget(serversHeading_);
  noServers_ = new ui::Label({}, body);
  noServers_->setObjectName(QStringLiteral("vpn-cluster-no-servers"));
  noServers_->setWordWrap(true);
  noServers_->setVisible(servers_.isEmpty());
  column->addWidget(noServers_);
  for (const QCborMap& server : servers_) {
    const qint64 id = JsonValues::number(server, QStringLiteral("id"));
    const QString label = joinNonEmpty({JsonValues::text(server, QStringLiteral("label")),
                                        JsonValues::text(server, QStringLiteral("country_code"))},
                                       QStringLiteral(" · "));
    auto* tile = new ui::KitListTile({label, {}, {}, ui::KitListTile::Variant::Checkbox, picked_.contains(id)}, body);
    tile->setObjectName(QStringLiteral("vpn-cluster-server-") + JsonValues::text(server, QStringLiteral("id")));
    connect(tile, &QAbstractButton::toggled, this, [this, id](bool on) {
      if (on) picked_.insert(id);
      else picked_.remove(id);
    });
    serverRows_ << tile;
    column->addWidget(tile);
  }
  activeRow_ = new ui::KitListTile({{}, {}, {}, ui::KitListTile::Variant::Checkbox, active_}, body);
  activeRow_->setObjectName(QStringLiteral("vpn-cluster-active"));
  connect(activeRow_, &QAbstractButton::toggled, this, [this](bool on) { active_ = on; });
  column->addWidget(activeRow_);

  const FormButtons buttons = setForm(body, QStringLiteral("it.ui.cancel"), QStringLiteral("it.ui.save"),
                                      QStringLiteral("vpn-dialog-"), kWidth, [this] { return submit(); });
  cancel_ = buttons.cancel;
  saveButton_ = buttons.save;
  TranslationsScope::watch(this, [this] { retranslate(); });
  retranslate();
}

ClusterDialog::~ClusterDialog() = default;

QCborMap ClusterDialog::body() const {
  QCborArray servers;
  for (const QCborMap& server : servers_) {
    const qint64 id = idOf(server);
    if (picked_.contains(id)) servers.append(id);
  }
  return QCborMap{{QStringLiteral("name"), name_->text().trimmed()},
                  {QStringLiteral("country_code"), textOrNull(country_->text())},
                  {QStringLiteral("description"), textOrNull(description_->text())},
                  {QStringLiteral("is_active"), active_},
                  {QStringLiteral("servers"), servers}};
}

void ClusterDialog::retranslate() {
  const Translations& t = TranslationsScope::of(this);
  KivoModal::Params p = params();
  p.title = t(cluster_ ? QStringLiteral("it.vpn.form.edit_cluster") : QStringLiteral("it.vpn.form.new_cluster"));
  setParams(p);
  const auto relabel = [&t](ui::KivoInput* input, const char* label, const char* hint) {
    ui::KivoInput::Params ip = input->params();
    ip.label = t(QString::fromLatin1(label));
    ip.hint = hint ? t(QString::fromLatin1(hint)) : QString();
    input->setParams(ip);
  };
  relabel(nameInput_, "it.vpn.form.name", "it.vpn.form.name_placeholder");
  relabel(countryInput_, "it.vpn.form.country", nullptr);
  relabel(descriptionInput_, "it.vpn.form.description", "it.vpn.form.description_placeholder");
  serversHeading_->setText(t(QStringLiteral("it.vpn.form.servers")));
  noServers_->setText(t(QStringLiteral("it.vpn.form.no_servers")));
  ui::KitListTile::Params ap = activeRow_->params();
  ap.title = t(QStringLiteral("it.vpn.form.active"));
  activeRow_->setParams(ap);
  refresh();
}

void ClusterDialog::refresh() {
  const ui::Theme& theme = ui::Theme::of(this);
  serversHeading_->setTextStyle(theme.text.titleSmall, theme.scheme.onSurface);
  noServers_->setTextStyle(theme.text.bodyMedium, theme.scheme.onSurfaceVariant);
  showErrorLine(nameError_,
                tried_ && name_->text().trimmed().isEmpty() ? i18n::text(QStringLiteral("business.actions.required"))
                                                            : QString(),
                theme);
  error_->setParams({saveError_, ui::NoticeTone::error, {}, nullptr, QMargins()});
  error_->setVisible(!saveError_.isEmpty());
  for (ui::KivoInput* input : {nameInput_, countryInput_, descriptionInput_}) setInputEnabled(input, !saving_);
  for (ui::KitListTile* row : serverRows_) row->setEnabled(!saving_);
  activeRow_->setEnabled(!saving_);
  saveButton_->setEnabled(!saving_);
  cancel_->setEnabled(!saving_);
}

QCoro::Task<> ClusterDialog::submit() {
  if (isBusy()) co_return;
  if (name_->text().trimmed().isEmpty()) {
    tried_ = true;
    refresh();
    co_return;
  }
  const QCborMap values = body();
  if (!save_) {
    ui::modal::closeDialog(this, QVariant::fromValue(values));
    co_return;
  }
  QPointer<ClusterDialog> self(this);
  QString failure;
  {
    auto guard = busyGuard();
    saving_ = true;
    saveError_.clear();
    refresh();
    const VpnDialogSave save = save_;
    QCoro::Task<QString> sending = save(values);
    failure = co_await std::move(sending);
    if (!self) co_return;
    saving_ = false;
  }
  if (failure.isEmpty()) {
    ui::modal::closeDialog(this, QVariant::fromValue(values));
    co_return;
  }
  saveError_ = failure;
  refresh();
}

// ---- AssignDialog ----

AssignDialog::AssignDialog(Session* session, QList<QCborMap> clusters, QList<QCborMap> servers, VpnDialogSave save,
                           QWidget* parent)
    : KivoModal({}, parent),
      session_(session),
      clock_(session ? session->clock() : Clock::instance()),
      clusters_(std::move(clusters)),
      servers_(std::move(servers)),
      save_(std::move(save)) {
  setObjectName(QStringLiteral("vpn-assign-dialog"));
  search_ = new ui::TextController({}, this);
  debounce_ = clock_->createTimer(this);
  debounce_->setSingleShot(true);
  connect(debounce_, &Timer::timeout, this, [this] { async::runDetached(find()); });

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  saveNotice_ = new ui::Notice({{}, ui::NoticeTone::error, {}, nullptr, QMargins()}, body);
  saveNotice_->setObjectName(QStringLiteral("vpn-dialog-error"));
  saveNotice_->hide();
  column->addWidget(saveNotice_);

  ui::KivoInput::Params searchParams;
  searchParams.controller = search_;
  searchParams.key = QStringLiteral("vpn-assign-person");
  searchParams.prefixIcon = QStringLiteral("search");
  searchParams.onChanged = [this](const QString&) {
    debounce_->stop();
    debounce_->start(kSearchDelay);
  };
  searchInput_ = new ui::KivoInput(searchParams, body);
  column->addWidget(searchInput_);
  personError_ = errorLine(QStringLiteral("vpn-assign-person-error"), body);
  column->addWidget(personError_);
  busy_ = new ui::KivoBusyBar(body, clock_);
  busy_->setObjectName(QStringLiteral("vpn-assign-searching"));
  busy_->hide();
  column->addWidget(busy_);
  searchError_ = errorLine(QStringLiteral("vpn-assign-error"), body);
  column->addWidget(searchError_);
  resultsBox_ = new QWidget(body);
  auto* results = new QVBoxLayout(resultsBox_);
  results->setContentsMargins(0, 0, 0, 0);
  results->setSpacing(0);
  column->addWidget(resultsBox_);

  pickedRow_ = new QWidget(body);
  pickedRow_->setObjectName(QStringLiteral("vpn-assign-person-picked"));
  auto* pickedLine = new QHBoxLayout(pickedRow_);
  pickedLine->setContentsMargins(0, 0, 0, 0);
  pickedLine->setSpacing(8);
  auto* personIcon = new ui::IconView(QStringLiteral("person"), 20, {}, pickedRow_);
  pickedLine->addWidget(personIcon);
  pickedName_ = new ui::Label({}, pickedRow_);
  pickedName_->setObjectName(QStringLiteral("vpn-assign-person-picked-name"));
  pickedName_->setWordWrap(true);
  pickedLine->addWidget(pickedName_, 1);
  auto* clear = new ui::KitIconButton({QStringLiteral("close"), QStringLiteral("it.ui.clear")}, pickedRow_);
  clear->setObjectName(QStringLiteral("vpn-assign-person-clear"));
  connect(clear, &QAbstractButton::clicked, this, [this] {
    person_.reset();
    refreshPeople();
  });
  pickedLine->addWidget(clear);
  pickedRow_->hide();
  column->addWidget(pickedRow_);

  ui::KivoSelectFormField::Params target;
  target.key = QStringLiteral("vpn-assign-target");
  target.onChanged = [this](const QVariant& value) {
    target_ = value.toString();
    // The select is rebuilt after its own callback has returned.
    if (tried_) QMetaObject::invokeMethod(this, [this] { refreshTarget(); }, Qt::QueuedConnection);
  };
  targetField_ = new ui::KivoSelectFormField(target, body);
  column->addSpacing(8);
  column->addWidget(targetField_);

  const FormButtons buttons = setForm(body, QStringLiteral("it.ui.cancel"), QStringLiteral("it.vpn.actions.assign"),
                                      QStringLiteral("vpn-dialog-"), kWidth, [this] { return submit(); });
  cancel_ = buttons.cancel;
  saveButton_ = buttons.save;
  TranslationsScope::watch(this, [this] { retranslate(); });
  retranslate();
}

AssignDialog::~AssignDialog() { debounce_->stop(); }

std::optional<QCborMap> AssignDialog::body() const {
  if (!person_ || target_.isEmpty()) return std::nullopt;
  return QCborMap{{QStringLiteral("user_id"), JsonValues::number(*person_, QStringLiteral("id"))},
                  {QStringLiteral("target"), target_}};
}

QCoro::Task<> AssignDialog::find() {
  const int seq = ++findSeq_;
  const QString text = search_->text().trimmed();
  if (text.size() < 2) {
    results_.clear();
    // An older search still under way is dropped when it answers, so it
    // must not leave the busy bar behind.
    searching_ = false;
    refreshPeople();
    co_return;
  }
  searching_ = true;
  error_.clear();
  refreshPeople();
  QPointer<AssignDialog> self(this);
  const QPointer<Session> session = session_;
  QList<QCborMap> found;
  QString failure;
  try {
    if (!session) throw ApiException::closedClient();
    const QString path = QStringLiteral("/api/v1/it/vpn/users?q=") + QString::fromLatin1(QUrl::toPercentEncoding(text));
    auto request = session->client()->request(path);
    const QCborMap reply = co_await std::move(request);
    found = JsonValues::list(reply, QStringLiteral("rows"));
  } catch (const std::exception& e) {
    failure = api::errorText(e);
  }
  if (!self || seq != self->findSeq_) co_return;
  if (failure.isEmpty()) {
    results_ = found;
  } else {
    error_ = failure;
  }
  searching_ = false;
  refreshPeople();
}

void AssignDialog::pick(const QCborMap& person) {
  person_ = person;
  refreshPeople();
}

void AssignDialog::retranslate() {
  const Translations& t = TranslationsScope::of(this);
  KivoModal::Params p = params();
  p.title = t(QStringLiteral("it.vpn.form.assign_title"));
  setParams(p);
  ui::KivoInput::Params sp = searchInput_->params();
  sp.label = t(QStringLiteral("it.vpn.form.person"));
  sp.hint = t(QStringLiteral("it.vpn.form.person_placeholder"));
  searchInput_->setParams(sp);
  refresh();
}

void AssignDialog::refresh() {
  refreshPeople();
  refreshTarget();
  saveNotice_->setParams({saveError_, ui::NoticeTone::error, {}, nullptr, QMargins()});
  saveNotice_->setVisible(!saveError_.isEmpty());
  saveButton_->setEnabled(!saving_);
  cancel_->setEnabled(!saving_);
}

void AssignDialog::refreshPeople() {
  const ui::Theme& theme = ui::Theme::of(this);
  const Translations& t = TranslationsScope::of(this);
  const bool picking = !person_;
  searchInput_->setVisible(picking);
  setInputEnabled(searchInput_, !saving_);
  showErrorLine(personError_, picking && tried_ ? t(QStringLiteral("it.vpn.form.pick_person")) : QString(), theme);
  busy_->setVisible(picking && searching_);
  showErrorLine(searchError_, picking ? t.orRaw(error_) : QString(), theme);
  // The result rows are made again; the old ones go after this event, as
  // one of them may be the row whose tap is being handled.
  auto* rows = static_cast<QVBoxLayout*>(resultsBox_->layout());
  while (QLayoutItem* item = rows->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  if (picking) {
    for (const QCborMap& person : results_) {
      auto* tile = new ui::KitListTile({JsonValues::text(person, QStringLiteral("name")),
                                        JsonValues::text(person, QStringLiteral("email")), QStringLiteral("person")},
                                       resultsBox_);
      tile->setObjectName(QStringLiteral("vpn-assign-person-") + JsonValues::text(person, QStringLiteral("id")));
      tile->setEnabled(!saving_);
      connect(tile, &QAbstractButton::clicked, this, [this, person] { pick(person); });
      rows->addWidget(tile);
    }
  }
  resultsBox_->setVisible(picking);
  pickedRow_->setVisible(!picking);
  if (person_) {
    pickedName_->setText(joinNonEmpty({JsonValues::text(*person_, QStringLiteral("name")),
                                       JsonValues::text(*person_, QStringLiteral("email"))},
                                      QStringLiteral(" · ")));
  }
  pickedRow_->setEnabled(!saving_);
}

void AssignDialog::refreshTarget() {
  const Translations& t = TranslationsScope::of(this);
  ui::KivoSelectFormField::Params p = targetField_->params();
  p.items.clear();
  for (const QCborMap& cluster : clusters_) {
    p.items.append({QStringLiteral("cluster:") + JsonValues::text(cluster, QStringLiteral("id")),
                    new ui::Label(t(QStringLiteral("it.vpn.form.option_cluster"),
                                    {{QStringLiteral("name"), JsonValues::text(cluster, QStringLiteral("name"))}}))});
  }
  for (const QCborMap& server : servers_) {
    p.items.append({QStringLiteral("server:") + JsonValues::text(server, QStringLiteral("id")),
                    new ui::Label(t(QStringLiteral("it.vpn.form.option_server"),
                                    {{QStringLiteral("name"), JsonValues::text(server, QStringLiteral("label"))}}))});
  }
  p.initialValue = target_.isEmpty() ? QVariant() : QVariant(target_);
  p.decoration.labelText = t(QStringLiteral("it.vpn.form.target"));
  p.decoration.helperText = t(QStringLiteral("it.vpn.form.target_hint"));
  p.decoration.hintText = t(QStringLiteral("it.vpn.form.choose"));
  p.decoration.errorText = tried_ && target_.isEmpty() ? std::optional<QString>(t(QStringLiteral("it.vpn.form.pick_target")))
                                                       : std::nullopt;
  targetField_->setParams(p);
  targetField_->setEnabled(!saving_);
}

QCoro::Task<> AssignDialog::submit() {
  if (isBusy()) co_return;
  tried_ = true;
  const std::optional<QCborMap> values = body();
  if (!values) {
    refresh();
    co_return;
  }
  if (!save_) {
    ui::modal::closeDialog(this, QVariant::fromValue(*values));
    co_return;
  }
  QPointer<AssignDialog> self(this);
  QString failure;
  {
    auto guard = busyGuard();
    saving_ = true;
    saveError_.clear();
    refresh();
    const VpnDialogSave save = save_;
    QCoro::Task<QString> sending = save(*values);
    failure = co_await std::move(sending);
    if (!self) co_return;
    saving_ = false;
  }
  if (failure.isEmpty()) {
    ui::modal::closeDialog(this, QVariant::fromValue(*values));
    co_return;
  }
  saveError_ = failure;
  refresh();
}

}  // namespace kivo::it_vpn_admin
