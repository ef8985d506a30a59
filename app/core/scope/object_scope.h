#pragma once
// Scopes over the object tree: a scope is a child object of a subtree's
// root (TranslationsScope, AuthScope, CommunicationsScope), found from any
// object below by walking up the parents. Widget scopes of the kit
// (ui::findScope) follow logical parents instead; these do not need to.
#include <QObject>

namespace kivo {

// The nearest scope of class S attached at or above `context` for which
// `usable(scope)` holds (a scope whose object is gone is passed over), or
// null.
template <class S, class Usable>
S* nearestObjectScope(const QObject* context, Usable usable) {
  for (const QObject* node = context; node; node = node->parent()) {
    auto* scope = node->findChild<S*>(QString(), Qt::FindDirectChildrenOnly);
    if (scope && usable(scope)) return scope;
  }
  return nullptr;
}

}  // namespace kivo
