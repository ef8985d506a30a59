#include "features/relation_editor/relation_editor_state.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/business/business_write.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "ui/kit/input.h"

#include <QCborArray>
#include <QUrl>

namespace kivo::features {

namespace relation_editor_detail {

const QString kRequired = QStringLiteral("customers.validate.required");
const QString kBadDate = QStringLiteral("business.validate.leaveDates");

HrField relationField(const char* id, const char* labelKey, const char* kind, bool required,
                      HrOptions options = {}) {
  return {QString::fromLatin1(id), QString::fromLatin1(labelKey), QString::fromLatin1(kind), std::move(options),
          required};
}

bool textKind(const QString& kind) {
  return kind == QLatin1String("text") || kind == QLatin1String("multiline") || kind == QLatin1String("date");
}

bool blankValue(const QCborValue& value) {
  return value.isUndefined() || value.isNull() || (value.isString() && value.toString().isEmpty());
}

// Adds {"id": id, "name": name} to the list under `key` when `id` is
// present and no item there has it, so a choice the server no longer offers
// still shows on the record that holds it.
void keepListed(QCborMap& references, const QString& key, const QCborValue& id, const QString& name) {
  if (id.isUndefined() || id.isNull()) return;
  const QString wanted = JsonValues::textOf(id);
  for (const QCborMap& item : JsonValues::list(references, key))
    if (JsonValues::text(item, QStringLiteral("id")) == wanted && item.contains(QStringLiteral("id"))) return;
  QCborArray list = references.value(key).isArray() ? references.value(key).toArray() : QCborArray();
  QCborMap added;
  added.insert(QStringLiteral("id"), id);
  added.insert(QStringLiteral("name"), name);
  list.append(added);
  references.insert(key, list);
}

}  // namespace relation_editor_detail

using namespace relation_editor_detail;

RelationEditorState::RelationEditorState(Session* session, bool warning, std::optional<qint64> warningId,
                                         QObject* screen)
    : HrState(session, screen),
      warning_(warning),
      warningId_(warning ? warningId : std::nullopt),
      search_(new ui::TextController({}, this)) {
  load();
}

RelationEditorState::~RelationEditorState() = default;

QString RelationEditorState::path() const {
  return warning_ ? QStringLiteral("/api/v1/hr/warnings") : QStringLiteral("/api/v1/me/whistleblowing");
}

QCoro::Task<QCborMap> RelationEditorState::get(QString requestPath) {
  ApiClient* client = session() ? session()->client() : nullptr;
  if (!client) throw ApiException::closedClient();
  auto request = client->request(requestPath);
  co_return co_await std::move(request);
}

QCborMap RelationEditorState::defaults(const QCborMap& references) const {
  QCborMap values;
  if (warning_) {
    values.insert(QStringLiteral("issued_date"), JsonValues::text(references, QStringLiteral("today")));
    values.insert(QStringLiteral("requires_legal_signature"), false);
  } else {
    values.insert(QStringLiteral("subject_kind"), QStringLiteral("general"));
    values.insert(QStringLiteral("severity"), QStringLiteral("medium"));
    values.insert(QStringLiteral("is_anonymous"), false);
  }
  return values;
}

QCoro::Task<> RelationEditorState::load() {
  auto run = read([this]() { return loadAll(); });
  co_await std::move(run);
}

QCoro::Task<> RelationEditorState::loadAll() {
  QPointer<RelationEditorState> self(this);
  // A load answers for the employee it finds; any choice still on its way
  // is outdated by it.
  ++choice_;
  QCborMap references = co_await get(path() + QStringLiteral("/references"));
  if (!self) co_return;
  QCborMap values = defaults(references);
  QCborMap can = JsonValues::obj(references, QStringLiteral("can"));

  if (warning_ && warningId_) {
    const QCborMap reply = co_await get(path() + QLatin1Char('/') + QString::number(*warningId_));
    if (!self) co_return;
    const QCborMap record = JsonValues::obj(reply, QStringLiteral("warning"));
    values = record;
    values.insert(QStringLiteral("user_id"),
                  JsonValues::obj(record, QStringLiteral("employee")).value(QStringLiteral("id")));
    values.insert(QStringLiteral("warning_type_id"), record.value(QStringLiteral("type_id")));
    values.insert(QStringLiteral("warning_category_id"), record.value(QStringLiteral("category_id")));
    can = {};
    can.insert(QStringLiteral("create"), JsonValues::flag(JsonValues::obj(reply, QStringLiteral("can")),
                                                          QStringLiteral("edit")));
    const QString userId = JsonValues::text(values, QStringLiteral("user_id"));
    QString referencesPath = path() + QStringLiteral("/references");
    if (!userId.isEmpty())
      referencesPath += QStringLiteral("?user_id=") + QString::fromLatin1(QUrl::toPercentEncoding(userId));
    references = co_await get(referencesPath);
    if (!self) co_return;
    keepListed(references, QStringLiteral("types"), record.value(QStringLiteral("type_id")),
               JsonValues::text(JsonValues::obj(record, QStringLiteral("type")), QStringLiteral("name")));
    keepListed(references, QStringLiteral("categories"), record.value(QStringLiteral("category_id")),
               JsonValues::text(record, QStringLiteral("category")));
  }

  HrOptions employees = employees_;
  if (warning_) {
    const QCborMap reply = co_await get(path() + QStringLiteral("/employees"));
    if (!self) co_return;
    employees = {};
    for (const QCborMap& item : JsonValues::list(reply, QStringLiteral("options")))
      employees.insert(JsonValues::text(item, QStringLiteral("value")), JsonValues::text(item, QStringLiteral("label")));
    const QCborValue userId = values.value(QStringLiteral("user_id"));
    if (!userId.isUndefined() && !userId.isNull())
      employees.insert(JsonValues::textOf(userId),
                       JsonValues::text(JsonValues::obj(references, QStringLiteral("employee")), QStringLiteral("label")));
  }

  // Nothing of a load is applied until all of it arrived.
  references_ = references;
  values_ = values;
  can_ = can;
  employees_ = employees;
  validation_.clear();
}

QList<HrField> RelationEditorState::fields() const {
  QList<HrField> out;
  if (warning_) {
    out = {
        relationField("user_id", "hr.warnings.form.employee", "id", true, employees_),
        relationField("warning_type_id", "hr.warnings.form.warning_type", "id", true,
                      hr_shared::hrOptions(references_, QStringLiteral("types"))),
        relationField("warning_category_id", "hr.warnings.form.category", "id", false,
                      hr_shared::hrOptions(references_, QStringLiteral("categories"))),
        relationField("incident_date", "hr.warnings.form.incident_date", "date", true),
        relationField("issued_date", "hr.warnings.form.issued_date", "date", true),
        relationField("valid_until", "hr.warnings.form.valid_until", "date", false),
        relationField("subject", "hr.warnings.form.subject", "text", true),
        relationField("description", "hr.warnings.form.description", "multiline", true),
        relationField("corrective_actions", "hr.warnings.form.corrective_actions", "multiline", false),
        relationField("consequences", "hr.warnings.form.consequences", "multiline", false),
        relationField("requires_legal_signature", "hr.warnings.form.requires_legal_signature", "bool", false),
    };
    return out;
  }
  const Translations& t = TranslationsScope::of(this);
  out.append(relationField("category_id", "whistleblowing.fields.category", "id", false,
                           hr_shared::hrOptions(references_, QStringLiteral("categories"))));
  out.append(relationField("subject_kind", "whistleblowing.fields.subject_kind", "select", true,
                           hr_shared::hrEnums(references_, QStringLiteral("subject_kinds"), t,
                                              QStringLiteral("whistleblowing.subject_kind"))));
  if (choice(QStringLiteral("subject_kind")) != std::optional<QString>(QStringLiteral("general")))
    out.append(relationField("subject_description", "whistleblowing.fields.subject_description", "text", true));
  out.append(relationField("incident_date", "whistleblowing.fields.incident_date", "date", false));
  out.append(relationField("location", "whistleblowing.fields.location", "text", false));
  out.append(relationField("title", "whistleblowing.fields.title", "text", true));
  out.append(relationField("description", "whistleblowing.fields.description", "multiline", true));
  out.append(relationField("severity", "whistleblowing.fields.severity", "select", true,
                           hr_shared::hrEnums(references_, QStringLiteral("severities"), t,
                                              QStringLiteral("whistleblowing.severity"))));
  if (JsonValues::flag(can_, QStringLiteral("anonymous")))
    out.append(relationField("is_anonymous", "whistleblowing.fields.anonymous", "bool", false));
  return out;
}

QString RelationEditorState::titleKey() const {
  if (!warning_) return QStringLiteral("whistleblowing.report.title");
  return warningId_ ? QStringLiteral("hr.warnings.form.edit_title") : QStringLiteral("hr.warnings.form.new_title");
}

QCborMap RelationEditorState::titleArguments() const {
  const QCborValue number = values_.value(QStringLiteral("number"));
  QString no;
  if (!number.isUndefined() && !number.isNull())
    no = JsonValues::textOf(number);
  else if (warningId_)
    no = QString::number(*warningId_);
  QCborMap arguments;
  arguments.insert(QStringLiteral("no"), no);
  return arguments;
}

std::optional<QString> RelationEditorState::choice(const QString& id) const {
  const QCborValue value = values_.value(id);
  if (value.isUndefined() || value.isNull()) return std::nullopt;
  return JsonValues::textOf(value);
}

void RelationEditorState::setValue(const QString& id, const QCborValue& value) {
  values_.insert(id, value.isUndefined() ? QCborValue(nullptr) : value);
  emit changed();
}

ui::TextController* RelationEditorState::controller(const QString& id) {
  if (ui::TextController* existing = controllers_.value(id)) return existing;
  auto* made = new ui::TextController(JsonValues::text(values_, id), this);
  controllers_.insert(id, made);
  return made;
}

QCoro::Task<> RelationEditorState::selectEmployee(std::optional<QString> value) {
  setValue(QStringLiteral("user_id"), value ? QCborValue(*value) : QCborValue(nullptr));
  const quint64 generation = ++choice_;
  QString referencesPath = path() + QStringLiteral("/references");
  if (value) referencesPath += QStringLiteral("?user_id=") + QString::fromLatin1(QUrl::toPercentEncoding(*value));
  QPointer<RelationEditorState> self(this);
  auto run = read([self, generation, referencesPath]() -> QCoro::Task<> {
    QCborMap references;
    try {
      auto request = self->get(referencesPath);
      references = co_await std::move(request);
    } catch (...) {
      // The failure of a choice the user has already changed is no news.
      if (self && self->choice_ != generation) co_return;
      throw;
    }
    // Only the reply to the current choice speaks for the selected employee.
    if (!self || self->choice_ != generation) co_return;
    self->references_ = references;
  });
  co_await std::move(run);
}

QCoro::Task<> RelationEditorState::lookup(QString text) {
  QPointer<RelationEditorState> self(this);
  const QString searchPath =
      path() + QStringLiteral("/employees?q=") + QString::fromLatin1(QUrl::toPercentEncoding(text));
  QCborMap reply;
  try {
    auto request = get(searchPath);
    reply = co_await std::move(request);
  } catch (...) {
    if (self) setError(api::errorText(std::current_exception()));
    co_return;
  }
  if (!self) co_return;
  for (const QCborMap& item : JsonValues::list(reply, QStringLiteral("options")))
    employees_.insert(JsonValues::text(item, QStringLiteral("value")), JsonValues::text(item, QStringLiteral("label")));
  emit changed();
}

void RelationEditorState::useSuggested() {
  const QCborValue suggested = references_.value(QStringLiteral("suggested_type_id"));
  if (suggested.isUndefined() || suggested.isNull() || blocked()) return;
  setValue(QStringLiteral("warning_type_id"), JsonValues::textOf(suggested));
}

bool RelationEditorState::validate() {
  validation_.clear();
  for (const HrField& field : fields()) {
    QString error;
    if (field.kind == QLatin1String("id") || field.kind == QLatin1String("select")) {
      if (field.required && blankValue(values_.value(field.id))) error = kRequired;
    } else if (textKind(field.kind)) {
      const QString text = controller(field.id)->text();
      if (field.required && text.trimmed().isEmpty())
        error = kRequired;
      else if (field.kind == QLatin1String("date") && !text.isEmpty() && !business::validBusinessDate(text))
        error = kBadDate;
    }
    if (!error.isEmpty()) validation_.insert(field.id, error);
  }
  emit changed();
  return validation_.isEmpty();
}

QCborMap RelationEditorState::body() {
  QCborMap out;
  for (const HrField& field : fields()) {
    const QCborValue value = values_.value(field.id);
    if (field.kind == QLatin1String("id")) {
      const std::optional<qint64> whole = JsonValues::wholeOf(value);
      out.insert(field.id, whole ? QCborValue(*whole) : QCborValue(nullptr));
    } else if (field.kind == QLatin1String("select")) {
      out.insert(field.id, value.isUndefined() ? QCborValue(nullptr) : value);
    } else if (field.kind == QLatin1String("bool")) {
      // The switch shows on for true and for 1; what it shows is what is sent.
      out.insert(field.id, JsonValues::flag(values_, field.id));
    } else {
      const QString text = controller(field.id)->text().trimmed();
      out.insert(field.id, text.isEmpty() ? QCborValue(nullptr) : QCborValue(text));
    }
  }
  if (!warning_ && choice(QStringLiteral("subject_kind")) == std::optional<QString>(QStringLiteral("general")))
    out.insert(QStringLiteral("subject_description"), QCborValue(nullptr));
  return out;
}

QCoro::Task<> RelationEditorState::save() {
  if (saving() || !validate()) co_return;
  const QCborMap payload = body();
  auto write = warningId_ ? send(path() + QLatin1Char('/') + QString::number(*warningId_), QStringLiteral("PUT"), payload)
                          : send(path(), QStringLiteral("POST"), payload);
  co_await std::move(write);
}

QCoro::Task<> RelationEditorState::written(QCborMap reply) {
  if (warningId_) {
    if (auto close = onClosed) close();
    co_return;
  }
  const QCborMap record = JsonValues::obj(reply, warning_ ? QStringLiteral("warning") : QStringLiteral("report"));
  const qint64 id = JsonValues::number(record, QStringLiteral("id"));
  if (auto open = onOpened) open(id);
  co_return;
}

}  // namespace kivo::features
