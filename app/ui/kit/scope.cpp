#include "ui/kit/scope.h"

#include <QPointer>
#include <QVariant>

namespace kivo::ui {

namespace {
constexpr char kLogicalParentProperty[] = "_kivo_logical_parent";
}

QWidget* logicalParent(const QWidget* widget) {
  const QVariant v = widget->property(kLogicalParentProperty);
  if (v.isValid()) {
    if (auto* p = qobject_cast<QWidget*>(v.value<QObject*>())) return p;
  }
  return widget->parentWidget();
}

void setLogicalParent(QWidget* widget, QWidget* parent) {
  widget->setProperty(kLogicalParentProperty, QVariant::fromValue<QObject*>(parent));
  // A destroyed logical parent must not be dereferenced later.
  if (parent) {
    QPointer<QWidget> guard(widget);
    QObject::connect(parent, &QObject::destroyed, widget, [guard] {
      if (guard) guard->setProperty(kLogicalParentProperty, QVariant());
    });
  }
}

}  // namespace kivo::ui
