#include "core/i18n/translations_scope.h"

#include "core/i18n/translations.h"
#include "core/scope/object_scope.h"

namespace kivo {

TranslationsScope::TranslationsScope(QObject* root, Translations* translations)
    : QObject(root), translations_(translations) {}

Translations* TranslationsScope::translations() const { return translations_; }

Translations* TranslationsScope::maybeOf(const QObject* context) {
  const TranslationsScope* scope = nearestObjectScope<TranslationsScope>(
      context, [](const TranslationsScope* s) { return !s->translations_.isNull(); });
  return scope ? scope->translations_.data() : nullptr;
}

Translations& TranslationsScope::of(const QObject* context) {
  Translations* found = maybeOf(context);
  return found ? *found : Translations::english();
}

QMetaObject::Connection TranslationsScope::watch(QObject* view, std::function<void()> retranslate) {
  retranslate();
  return QObject::connect(&i18n::TranslationsNotifier::instance(), &i18n::TranslationsNotifier::changed, view,
                          std::move(retranslate));
}

}  // namespace kivo
