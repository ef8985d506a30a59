#include "ui/shell/office_module_page.h"

#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"
#include "ui/shell/section_hub_page.h"
#include "ui/shell/section_workspace.h"

#include <QVBoxLayout>
#include <algorithm>

namespace kivo::ui {

OfficeModulePage::OfficeModulePage(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("office-module-") + params_.id);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  build();
  refreshEnvironment(true);
  TranslationsScope::watch(this, [this] { rebuild(); });
}

QList<OfficeDestination> OfficeModulePage::allowed(const QList<OfficeDestination>& destinations,
                                                   const std::function<bool(const QString&)>& can) {
  QList<OfficeDestination> out;
  for (const OfficeDestination& d : destinations) {
    const bool offered = std::any_of(d.gates.begin(), d.gates.end(), [&can](const QString& g) { return can(g); });
    if (offered) out.append(d);
  }
  return out;
}

SectionWorkspace* OfficeModulePage::workspace() const { return qobject_cast<SectionWorkspace*>(shown_.data()); }

SectionHubPage* OfficeModulePage::hub() const { return qobject_cast<SectionHubPage*>(shown_.data()); }

void OfficeModulePage::rebuild() {
  if (built_) build();
}

void OfficeModulePage::build() {
  QPointer<Session> session = params_.session;
  const auto can = [session](const QString& gate) { return session && session->can(gate); };
  const QList<OfficeDestination> kept = allowed(params_.destinations, can);
  const Translations& t = TranslationsScope::of(this);
  const bool wide = desktopShellLayout();
  const QString title = t(params_.titleKey);
  const auto findBuilder = [kept](const QString& key) -> std::function<QWidget*(Session*)> {
    for (const OfficeDestination& d : kept)
      if (d.key == key) return d.builder;
    return {};
  };
  if (wide) {
    SectionWorkspace::Params ws;
    ws.id = params_.id;
    ws.title = title;
    for (const OfficeDestination& d : kept)
      ws.items.append({d.key, t(d.titleKey), t(d.groupKey), t(d.blurbKey)});
    ws.builder = [findBuilder, session](const QString& key) -> QWidget* {
      const auto builder = findBuilder(key);
      return builder ? builder(session) : new QWidget;
    };
    const QString noAccess = t(params_.noAccessKey);
    ws.empty = [noAccess] {
      auto* label = new Label(noAccess);
      label->setObjectName(QStringLiteral("office-no-access"));
      label->setWordWrap(true);
      label->setAlignment(Qt::AlignCenter);
      return label;
    };
    // A workspace keeps its sections: it only gets the new items.
    if (auto* existing = workspace(); existing && builtWide_) {
      existing->setParams(ws);
      built_ = true;
      return;
    }
    delete shown_.data();
    shown_ = new SectionWorkspace(ws, this);
  } else {
    SectionHubPage::Params hub;
    hub.id = params_.id;
    hub.title = title;
    QPointer<OfficeModulePage> self(this);
    for (const OfficeDestination& d : kept) {
      SectionHubModule module;
      module.id = d.key;
      module.title = t(d.titleKey);
      module.description = t(d.blurbKey);
      module.group = t(d.groupKey);
      const auto builder = d.builder;
      const QString name = d.key;
      module.open = [self, builder, session, name] {
        if (!self || !builder) return;
        if (Navigator* navigator = Navigator::of(self)) navigator->push(new Route(Route::Kind::Page, builder(session), name));
      };
      hub.modules.append(module);
    }
    delete shown_.data();
    shown_ = new SectionHubPage(hub, this);
  }
  column_->addWidget(shown_);
  builtWide_ = wide;
  built_ = true;
}

void OfficeModulePage::environmentChanged() {
  if (built_ && builtWide_ != desktopShellLayout()) build();
}

}  // namespace kivo::ui
