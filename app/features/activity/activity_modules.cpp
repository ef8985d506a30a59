#include "features/activity/activity_modules.h"

#include "features/activity/activity_detail.h"
#include "features/activity/activity_screen.h"
#include "features/my_activities/my_activities.h"
#include "ui/shell/module_registry.h"

namespace kivo::features {

namespace activity_modules_detail {

QCoro::Task<QVariant> showDetail(QWidget* context, ui::ModuleContext arguments) {
  auto shown = activity::showActivityDetail(context, arguments.session, arguments.record);
  co_await std::move(shown);
  co_return QVariant();
}

}  // namespace activity_modules_detail

void registerActivityModules(ui::ModuleRegistry& registry) {
  registry.registerFactory(QStringLiteral("ActivityScreen"), [](const ui::ModuleContext& context) -> QWidget* {
    return new activity::ActivityScreen({context.session, context.onOpenNotification, context.onSettings});
  });
  registry.registerFactory(QStringLiteral("activity.showActivityDetail"), [](const ui::ModuleContext& context) -> QWidget* {
    return new activity::ActivityDetailPage(context.session, context.record);
  });
  registry.registerDialog(QStringLiteral("activity.showActivityDetail"), activity_modules_detail::showDetail);
  registry.registerFactory(QStringLiteral("MyActivitiesPage"), [](const ui::ModuleContext& context) -> QWidget* {
    return new my_activities::MyActivitiesPage(context.session);
  });
}

}  // namespace kivo::features
