#include "ui/kit/decorative.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace kivo::ui {

namespace decorative_detail {

constexpr char kDecorativeProperty[] = "kivoDecorative";
constexpr char kImageProperty[] = "kivoAccessibleImage";

class DecorativeAccessible : public QAccessibleWidget {
 public:
  explicit DecorativeAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.invisible = true;
    s.focusable = false;
    return s;
  }
  QString text(QAccessible::Text) const override { return {}; }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
};

class ImageAccessible : public QAccessibleWidget {
 public:
  explicit ImageAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
};

// Asked for every class of an object's chain, most derived first: answers
// only for marked widgets and leaves every other object to the next factory.
QAccessibleInterface* decorativeFactory(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (object->property(kDecorativeProperty).toBool()) return new DecorativeAccessible(widget);
  if (object->property(kImageProperty).toBool()) return new ImageAccessible(widget);
  return nullptr;
}

void installFactory() {
  static const bool installed = [] {
    QAccessible::installFactory(&decorativeFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace decorative_detail

void hideFromAccessibility(QWidget* widget) {
  decorative_detail::installFactory();
  widget->setProperty(decorative_detail::kDecorativeProperty, true);
  widget->setFocusPolicy(Qt::NoFocus);
}

void presentAsImage(QWidget* widget, const QString& label) {
  decorative_detail::installFactory();
  widget->setProperty(decorative_detail::kImageProperty, true);
  widget->setAccessibleName(label);
}

bool hiddenFromAccessibility(const QWidget* widget) {
  return widget && widget->property(decorative_detail::kDecorativeProperty).toBool();
}

}  // namespace kivo::ui
