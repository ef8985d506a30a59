#pragma once
// What the shell shows for a module that is not built yet, or for a name
// the registry does not know: a kit page (or, for embedded views and
// dialogs, a card or a dialog body) with the module's title, a notice that
// it is not available in this version, and the name and arguments it was
// opened with. Every text has an object name tests read:
// "module-placeholder-title", "module-placeholder-name" and
// "module-placeholder-" + each argument's field ("area", "id",
// "breadcrumbs", ...; see `argumentTexts`).
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/shell/module_registry.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <utility>

namespace kivo::ui {

class EmptyState;
class KivoDescriptions;
class KivoPageHeader;
class Label;

class KIVO_APP_EXPORT ModulePlaceholder : public KitWidget {
  Q_OBJECT
 public:
  // `known` false: the registry has no module of that name.
  ModulePlaceholder(QString name, ModuleKind kind, bool known, ModuleContext context, QWidget* parent = nullptr);
  ~ModulePlaceholder() override;

  const QString& name() const { return name_; }
  ModuleKind kind() const { return kind_; }
  bool known() const { return known_; }
  const ModuleContext& context() const { return context_; }
  QString titleKey() const;
  // The title in the current translations.
  QString title() const;
  // The label showing `field`'s argument; null when that argument was not given.
  Label* argumentLabel(const QString& field) const;

  // The arguments that were given, as (field, text shown), in order. Texts
  // from the server or the user stay plain text.
  static QList<std::pair<QString, QString>> argumentTexts(const ModuleContext& context);

  // Modules that switch views (the projects screen) take this call; the
  // placeholder shows the view it was asked for ("module-placeholder-view").
  Q_INVOKABLE void select(const QString& view);
  const QString& selectedView() const { return selectedView_; }

 protected:
  void environmentChanged() override;

 private:
  void buildPage();
  void buildCard(bool framed);
  QWidget* buildArguments();
  void retranslate();

  QString name_;
  ModuleKind kind_;
  bool known_;
  ModuleContext context_;
  QString selectedView_;
  KivoPageHeader* header_ = nullptr;
  EmptyState* notice_ = nullptr;
  Label* title_ = nullptr;
  Label* message_ = nullptr;
  KivoDescriptions* arguments_ = nullptr;
  QList<std::pair<QString, Label*>> valueLabels_;
};

}  // namespace kivo::ui
