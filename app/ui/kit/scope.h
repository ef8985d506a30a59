#pragma once
// Ancestor scopes: a scope is a widget of a known class somewhere above a
// widget (compact controls, card, modal, message-bar host, theme). Entries
// of the overlay layer live under the window but name the widget that
// opened them as their logical parent, so scope lookups from inside a
// popover or dialog see the opener's scopes.
#include "app_export.h"

#include <QWidget>

namespace kivo::ui {

// The widget a scope lookup continues with after `widget`.
KIVO_APP_EXPORT QWidget* logicalParent(const QWidget* widget);
// Makes scope lookups from `widget` continue at `parent`.
KIVO_APP_EXPORT void setLogicalParent(QWidget* widget, QWidget* parent);

// The nearest scope of class S enclosing `widget` (not `widget` itself unless
// `includeSelf`).
template <class S>
S* findScope(const QWidget* widget, bool includeSelf = false) {
  if (!widget) return nullptr;
  QWidget* w = includeSelf ? const_cast<QWidget*>(widget) : logicalParent(widget);
  for (; w; w = logicalParent(w)) {
    if (auto* s = qobject_cast<S*>(w)) return s;
  }
  return nullptr;
}

}  // namespace kivo::ui
