#include "core/i18n/translations.h"

#include <QCborArray>
#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QUrl>
#include <cmath>

#include "core/api/api_client.h"
#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/i18n/packed_texts.h"
#include "core/i18n/text_table_json.h"
#include "core/storage/null_store.h"
#include "core/storage/store.h"

namespace kivo {

namespace translations_detail {

Translations* g_current = nullptr;

// Keyed texts nest (an argument may be a keyed text); deeper ones are shown
// as they are.
constexpr int kMaxKeyedDepth = 8;

const QString& englishCode() {
  static const QString code = QStringLiteral("en");
  return code;
}

// The longest text a replacement may make (UTF-16 code units). Arguments
// replace their placeholders one after the other in the growing text, so
// arguments that name each other ("a" = "{{b}}{{b}}", "b" = "{{a}}{{a}}")
// would double it at every step.
constexpr qsizetype kMaxFilledLength = 64 * 1024;

// `text` with each "{{name}}" replaced by `value`, left to right (the value
// itself is not searched again). A replacement that would make the text
// longer than kMaxFilledLength is not made: that placeholder stays as it is.
QString fillPlaceholder(const QString& text, const QString& placeholder, const QString& value) {
  qsizetype at = text.indexOf(placeholder);
  if (at < 0) return text;
  const qsizetype growth = value.size() - placeholder.size();
  QString out;
  qsizetype length = text.size();  // of the text with the replacements made so far
  qsizetype copied = 0;
  for (; at >= 0; at = text.indexOf(placeholder, at + placeholder.size())) {
    if (length + growth > kMaxFilledLength) continue;
    out += QStringView(text).sliced(copied, at - copied);
    out += value;
    copied = at + placeholder.size();
    length += growth;
  }
  out += QStringView(text).sliced(copied);
  return out;
}

QString argumentText(const QCborValue& value) {
  if (value.isNull() || value.isUndefined() || value.isInvalid()) return QString();
  return JsonValues::textOf(value);
}

// JSON has no NaN or infinity: such numbers travel as their text form.
QCborValue withFiniteNumbers(const QCborValue& value) {
  if (value.isDouble() && !std::isfinite(value.toDouble())) return json::realText(value.toDouble());
  if (value.isMap()) {
    QCborMap out;
    const QCborMap in = value.toMap();
    for (auto it = in.cbegin(); it != in.cend(); ++it) out.insert(it.key(), withFiniteNumbers(it.value()));
    return out;
  }
  if (value.isArray()) {
    QCborArray out;
    for (const QCborValue& element : value.toArray()) out.append(withFiniteNumbers(element));
    return out;
  }
  return value;
}

// A server table: nested objects become dotted keys, null is dropped and
// every other value is kept as its text form.
void flatten(const QCborMap& map, const QString& prefix, QHash<QString, QString>& out) {
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
    const QString name = it.key().isString() ? it.key().toString() : JsonValues::textOf(it.key());
    const QString key = prefix.isEmpty() ? name : prefix + u'.' + name;
    const QCborValue value = it.value();
    if (value.isMap()) {
      flatten(value.toMap(), key, out);
    } else if (!value.isNull() && !value.isUndefined() && !value.isInvalid()) {
      out.insert(key, JsonValues::textOf(value));
    }
  }
}

QString tableKey(const QString& prefix, const QString& code) { return prefix + QStringLiteral(".i18n.") + code; }
QString hashKey(const QString& prefix, const QString& code) { return tableKey(prefix, code) + QStringLiteral(".hash"); }

}  // namespace translations_detail

namespace i18n {

TranslationsNotifier& TranslationsNotifier::instance() {
  // Never destroyed: instances may still report to it while the process ends.
  static auto* notifier = new TranslationsNotifier;
  return *notifier;
}

QString formattingLocaleFor(const QString& code, const QLocale& platform) {
  if (code == translations_detail::englishCode()) {
    if (platform.language() == QLocale::C || platform.territory() == QLocale::AnyTerritory)
      return QStringLiteral("en_GB");
    return QStringLiteral("en_") + QLocale::territoryToCode(platform.territory());
  }
  // Qt answers a language it has no data for with the C locale.
  if (code.isEmpty() || QLocale(code).language() == QLocale::C) return translations_detail::englishCode();
  return code;
}

}  // namespace i18n

Translations::Translations(std::shared_ptr<Store> store, QString prefix, QObject* parent)
    : QObject(parent), store_(std::move(store)), prefix_(std::move(prefix)) {
  locales_ = {LocaleOption{QStringLiteral("en"), QStringLiteral("English")}};
}

Translations::~Translations() {
  if (translations_detail::g_current == this) {
    translations_detail::g_current = nullptr;
    Q_EMIT i18n::TranslationsNotifier::instance().changed();
  }
}

Translations& Translations::english() {
  // Never destroyed, like the built-in table it answers from.
  static auto* instance = new Translations(std::make_shared<NullStore>(), QStringLiteral("en"));
  return *instance;
}

Translations& Translations::current() {
  return translations_detail::g_current ? *translations_detail::g_current : english();
}

QCoro::Task<QString> Translations::storedLocale(Store& store) {
  const std::optional<QString> stored = co_await store.read(QString::fromLatin1(kLocaleStoreKey));
  co_return stored && !stored->isEmpty() ? *stored : translations_detail::englishCode();
}

QCoro::Task<Translations*> Translations::loadCurrent(std::shared_ptr<Store> store) {
  if (translations_detail::g_current && translations_detail::g_current != &english())
    co_return translations_detail::g_current;
  QString code;
  try {
    code = co_await storedLocale(*store);
  } catch (...) {
    co_return &current();
  }
  auto* loaded = new Translations(std::move(store), QStringLiteral("app"), QCoreApplication::instance());
  co_await loaded->load(code);
  co_return loaded;
}

QString Translations::keyed(const QString& key, const QCborMap& arguments) {
  QByteArray json;
  try {
    json = json::encode(arguments);
  } catch (const FormatError&) {
    json = json::encode(translations_detail::withFiniteNumbers(arguments));
  }
  return key + kKeyedSeparator + QString::fromUtf8(json);
}

void Translations::makeCurrent() { translations_detail::g_current = this; }

void Translations::notify() {
  Q_EMIT changed();
  Q_EMIT i18n::TranslationsNotifier::instance().changed();
}

QCoro::Task<std::optional<QHash<QString, QString>>> Translations::cached(QString code) {
  const std::shared_ptr<Store> store = store_;  // kept alive while the read runs
  std::optional<QString> stored;
  try {
    stored = co_await store->read(translations_detail::tableKey(prefix_, code));
  } catch (...) {
    co_return std::nullopt;  // an unreadable cache counts as none
  }
  if (!stored) co_return std::nullopt;
  co_return i18n::decodeTextTable(*stored);
}

QCoro::Task<> Translations::load(QString code) {
  QPointer<Translations> self(this);
  code_ = code;
  makeCurrent();
  QLocale::setDefault(QLocale(i18n::formattingLocaleFor(code, QLocale::system())));

  // A refresh or a later load that assigns a table while the cache is read
  // holds newer texts than the cache: that assignment stays.
  const quint64 baseGeneration = ++baseGeneration_;
  const quint64 tableGeneration = ++tableGeneration_;
  std::optional<QHash<QString, QString>> english = co_await cached(translations_detail::englishCode());
  if (!self) co_return;
  std::optional<QHash<QString, QString>> table;
  if (code != translations_detail::englishCode()) {
    table = co_await cached(code);
    if (!self) co_return;
  }
  if (baseGeneration_ == baseGeneration) baseOverlay_ = english.value_or(QHash<QString, QString>());
  if (tableGeneration_ == tableGeneration) table_ = table.value_or(QHash<QString, QString>());
  notify();
}

QCoro::Task<> Translations::refresh(ApiClient& client) {
  using namespace translations_detail;
  QPointer<Translations> self(this);
  const std::shared_ptr<Store> store = store_;  // kept alive while its calls run
  // Any failure ends the run silently; what was done before it stays.
  try {
    const QCborMap index = co_await client.request(QStringLiteral("/api/v1/i18n?app=mobile"));
    if (!self) co_return;
    QList<QCborMap> offered;
    const QCborValue list = index.value(QStringLiteral("locales"));
    if (list.isArray())
      for (const QCborValue& element : list.toArray())
        if (element.isMap()) offered.append(element.toMap());

    QList<LocaleOption> locales;
    for (const QCborMap& element : offered) {
      const QString code = JsonValues::text(element, QStringLiteral("code"));
      locales.append({code, JsonValues::text(element, QStringLiteral("name"), code)});
    }
    if (locales.isEmpty()) locales = {LocaleOption{QStringLiteral("en"), QStringLiteral("English")}};
    locales_ = locales;

    for (const QCborMap& element : offered) {
      const QString code = JsonValues::text(element, QStringLiteral("code"));
      const QCborValue hash = element.value(QStringLiteral("hash"));
      if (hash.isNull() || hash.isUndefined() || hash.isInvalid()) continue;
      if (code != englishCode() && code != code_) continue;
      // A numeric hash never equals the stored text: its table is fetched
      // every time.
      const std::optional<QString> storedHash = co_await store->read(hashKey(prefix_, code));
      if (!self) co_return;
      if (hash.isString() && storedHash && *storedHash == hash.toString()) continue;

      const QString path = QStringLiteral("/api/v1/i18n/") + QString::fromLatin1(QUrl::toPercentEncoding(code)) +
                           QStringLiteral("?app=mobile");
      const QCborMap reply = co_await client.request(path);
      if (!self) co_return;
      QHash<QString, QString> table;
      const QCborValue translations = reply.value(QStringLiteral("translations"));
      if (translations.isMap()) flatten(translations.toMap(), QString(), table);

      co_await store->write(tableKey(prefix_, code), i18n::encodeTextTable(table));
      if (!self) co_return;
      co_await store->write(hashKey(prefix_, code), JsonValues::textOf(hash));
      if (!self) co_return;
      if (code == englishCode()) {
        baseOverlay_ = table;
        ++baseGeneration_;
      } else if (code == code_) {
        // Only while this is still the language shown: a language chosen
        // meanwhile keeps its own table (this one stays cached).
        table_ = table;
        ++tableGeneration_;
      }
    }
  } catch (...) {
    co_return;
  }
  notify();
}

QCoro::Task<> Translations::use(QString code, ApiClient& client) {
  QPointer<Translations> self(this);
  const std::shared_ptr<Store> store = store_;
  co_await store->write(QString::fromLatin1(kLocaleStoreKey), code);
  if (!self) co_return;
  co_await load(code);
  if (!self) co_return;
  co_await refresh(client);
}

std::optional<QString> Translations::lookup(const QString& key) const {
  if (const auto it = table_.constFind(key); it != table_.cend()) return *it;
  if (const auto it = baseOverlay_.constFind(key); it != baseOverlay_.cend()) return *it;
  return i18n::PackedTexts::builtinEnglish().find(key);
}

QString Translations::call(const QString& key, const QCborMap& arguments) const {
  std::optional<QString> text = lookup(key);
  if (!text) return key;
  if (arguments.isEmpty() || !text->contains(QLatin1StringView("{{"))) return *text;
  // One argument after the other, in their order, on the growing result
  // (bounded: see fillPlaceholder).
  QString result = *text;
  for (auto it = arguments.cbegin(); it != arguments.cend(); ++it) {
    const QString name = it.key().isString() ? it.key().toString() : JsonValues::textOf(it.key());
    const QString placeholder = QStringLiteral("{{") + name + QStringLiteral("}}");
    if (result.contains(placeholder))
      result = translations_detail::fillPlaceholder(result, placeholder, translations_detail::argumentText(it.value()));
  }
  return result;
}

bool Translations::has(const QString& key) const {
  return table_.contains(key) || baseOverlay_.contains(key) || i18n::PackedTexts::builtinEnglish().contains(key);
}

QString Translations::orRaw(const QString& text) const { return orRaw(text, 0); }

QString Translations::orRaw(const QString& text, int depth) const {
  const qsizetype separator = text.indexOf(kKeyedSeparator);
  if (separator > 0) {
    const QString key = text.left(separator);
    if (has(key)) {
      const std::optional<QCborValue> decoded = json::decode(QStringView(text).sliced(separator + 1).toUtf8());
      if (!decoded || !decoded->isMap()) return call(key);
      const QCborMap given = decoded->toMap();
      QCborMap arguments;
      for (auto it = given.cbegin(); it != given.cend(); ++it) {
        const QCborValue value = it.value();
        if (value.isString() && depth < translations_detail::kMaxKeyedDepth)
          arguments.insert(it.key(), orRaw(value.toString(), depth + 1));
        else
          arguments.insert(it.key(), value);
      }
      return call(key, arguments);
    }
  }
  if (std::optional<QString> translated = lookup(text)) return *translated;
  return text;
}

}  // namespace kivo
