#pragma once
// Every text the user sees is looked up by a dotted key ("common.cancel") in
// a Translations table: the built-in English texts, overlaid with the English
// table the workspace server offers, and the table of the chosen language.
// Texts may hold named placeholders ("{{name}}").
//
// A keyed text carries a key and its arguments in one string (the key,
// U+001F, the arguments as a JSON object) so that a message made away from
// the views (a failure, a stored notice) is translated only when shown:
// `Translations::keyed` makes one, `orRaw` (and kivo::i18n::text) shows one.
//
// Downloaded tables are kept in a Store under prefix + ".i18n." + code (a
// JSON object of key to text) and prefix + ".i18n." + code + ".hash" (the
// server's hash of that table); a table is downloaded again only when the
// server's hash changes. The chosen language is stored under "kivo.locale".
//
// Everything runs on the UI thread.
#include "app_export.h"

#include <QCborMap>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class QLocale;

namespace kivo {

class ApiClient;
class Store;

// One language the workspace offers.
struct LocaleOption {
  QString code;  // "en", "de", ...
  QString name;  // shown in the language menus
  friend bool operator==(const LocaleOption&, const LocaleOption&) = default;
};

// A change notifier: `changed()` follows every load and every completed
// refresh.
class KIVO_APP_EXPORT Translations : public QObject {
  Q_OBJECT
 public:
  static constexpr QChar kKeyedSeparator = QChar(0x1F);
  static constexpr char kLocaleStoreKey[] = "kivo.locale";

  // English, with the built-in table only; `prefix` starts its store keys
  // ("app" for the app's instance).
  Translations(std::shared_ptr<Store> store, QString prefix, QObject* parent = nullptr);
  ~Translations() override;

  // The fixed English instance (over a store that keeps nothing, prefix
  // "en"), for code with no view context and no loaded instance.
  static Translations& english();
  // The instance loaded last; english() until the first load (and again
  // when that instance is destroyed).
  static Translations& current();

  // The language stored under "kivo.locale", or "en" when there is none.
  // Store failures are passed on.
  static QCoro::Task<QString> storedLocale(Store& store);
  // current() when an instance was loaded; else a new instance over `store`
  // with the prefix "app", loaded with the stored language (it lives until
  // the application quits). When that fails, current().
  static QCoro::Task<Translations*> loadCurrent(std::shared_ptr<Store> store);
  // The keyed text of `key` with `arguments` (texts, numbers, flags or null;
  // a text may itself be a key or a keyed text).
  static QString keyed(const QString& key, const QCborMap& arguments = {});

  // Makes this instance current and shows `code` from the cached tables:
  // the cached English table over the built-in one, and the cached table of
  // `code` (none for "en"). Sets the formatting locale. Notifies. Never
  // fails: an unreadable cache counts as none.
  QCoro::Task<> load(QString code);
  // Asks `client` for the languages on offer and downloads the tables whose
  // hash changed (English and the current language only). Notifies when it
  // completes; any failure ends it silently, keeping what was done.
  // `client` must outlive the task; a client closed meanwhile only makes its
  // requests fail, which ends the refresh.
  QCoro::Task<> refresh(ApiClient& client);
  // The language menus: stores `code` under "kivo.locale" (store failures
  // are passed on), loads it, then refreshes from `client`.
  QCoro::Task<> use(QString code, ApiClient& client);

  // The text of `key` with its "{{name}}" placeholders filled from
  // `arguments` in their order (null or undefined as ""), each argument in
  // the text the ones before it made; `key` itself when no table has it
  // (then without arguments). No replacement makes the text longer than
  // 64 Ki UTF-16 code units: placeholders past that stay as they are.
  QString call(const QString& key, const QCborMap& arguments = {}) const;
  QString operator()(const QString& key, const QCborMap& arguments = {}) const { return call(key, arguments); }
  bool has(const QString& key) const;
  // A known key or keyed text translated; any other text (a server message,
  // a name) unchanged.
  QString orRaw(const QString& text) const;

  const QString& code() const { return code_; }
  const QString& prefix() const { return prefix_; }
  const QList<LocaleOption>& locales() const { return locales_; }

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<std::optional<QHash<QString, QString>>> cached(QString code);
  void notify();
  void makeCurrent();
  QString orRaw(const QString& text, int depth) const;
  std::optional<QString> lookup(const QString& key) const;

  std::shared_ptr<Store> store_;
  QString prefix_;
  QHash<QString, QString> baseOverlay_;  // downloaded English laid over the built-in table
  QHash<QString, QString> table_;        // the current language; empty for "en"
  QString code_ = QStringLiteral("en");
  QList<LocaleOption> locales_;
  // Bumped by every assignment of baseOverlay_ and table_, so that a load
  // whose cache reads finish late does not undo a newer one.
  quint64 baseGeneration_ = 0;
  quint64 tableGeneration_ = 0;
};

namespace i18n {

// The formatting locale for the language `code` ("en_US", "de", ...): for
// "en" English with the region of `platform` ("en_GB" when it has none),
// else `code` itself; "en" when Qt has no locale data for it.
KIVO_APP_EXPORT QString formattingLocaleFor(const QString& code, const QLocale& platform);

// A process-wide notifier that signals `changed()` after any Translations
// changes and whenever current() becomes another instance. Views that show
// texts through kivo::i18n::text listen to it (TranslationsScope::watch).
class KIVO_APP_EXPORT TranslationsNotifier : public QObject {
  Q_OBJECT
 public:
  static TranslationsNotifier& instance();

 Q_SIGNALS:
  void changed();

 private:
  TranslationsNotifier() = default;
  friend class kivo::Translations;
};

}  // namespace i18n

}  // namespace kivo
