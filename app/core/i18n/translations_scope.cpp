#include "core/i18n/translations_scope.h"

#include "core/i18n/translations.h"

namespace kivo {

TranslationsScope::TranslationsScope(QObject* root, Translations* translations)
    : QObject(root), translations_(translations) {}

Translations* TranslationsScope::translations() const { return translations_; }

Translations* TranslationsScope::maybeOf(const QObject* context) {
  for (const QObject* node = context; node; node = node->parent()) {
    const auto* scope = node->findChild<TranslationsScope*>(QString(), Qt::FindDirectChildrenOnly);
    if (scope && scope->translations_) return scope->translations_;
  }
  return nullptr;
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
