#pragma once
// How a view finds its translations: a TranslationsScope attached to the
// root of a subtree (a child object of that widget or object) holds one
// Translations for everything below it, found by walking up the parents.
// Outside any scope a view answers in English.
//
// Views show texts again when the translations change by watching them:
//   TranslationsScope::watch(this, [this] { retranslate(); });
// (retranslate() reads TranslationsScope::of(this) or kivo::i18n::text).
#include "app_export.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>

namespace kivo {

class Translations;

class KIVO_APP_EXPORT TranslationsScope : public QObject {
  Q_OBJECT
 public:
  // Makes `translations` the scope of `root` and everything below it. The
  // scope is a child of `root`; `translations` must outlive it.
  TranslationsScope(QObject* root, Translations* translations);

  Translations* translations() const;

  // The translations of the nearest scope at or above `context`, or
  // Translations::english() when there is none.
  static Translations& of(const QObject* context);
  // The translations of the nearest scope, or null when there is none.
  static Translations* maybeOf(const QObject* context);

  // Calls `retranslate` now and again after every change of any
  // translations (a load, a refresh, another instance becoming current),
  // until `view` is destroyed. The scope is looked up on every call, so a
  // view moved to another subtree reads its new scope.
  static QMetaObject::Connection watch(QObject* view, std::function<void()> retranslate);

 private:
  QPointer<Translations> translations_;
};

}  // namespace kivo
