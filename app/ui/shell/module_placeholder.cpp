#include "ui/shell/module_placeholder.h"

#include <QCborArray>
#include <QMetaObject>
#include <QVBoxLayout>

#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/api/api_client.h"
#include "core/auth/auth_controller.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "ui/kit/card.h"
#include "ui/kit/descriptions.h"
#include "ui/kit/label.h"
#include "ui/kit/notices.h"
#include "ui/kit/page_body.h"
#include "ui/kit/page_header.h"

namespace kivo::ui {

namespace module_placeholder_detail {

// Objects from the server can be large: the placeholder shows their start.
constexpr int kMaxObjectText = 240;

QString objectText(const QCborMap& object) {
  QString text;
  try {
    text = QString::fromUtf8(json::encode(object));
  } catch (const std::exception&) {
    text = QStringLiteral("{…}");
  }
  if (text.size() > kMaxObjectText) text = text.left(kMaxObjectText) + QChar(0x2026);
  return text;
}

QString sessionText(const Session& session) {
  QStringList parts;
  const QString name = JsonValues::text(session.user(), QStringLiteral("name"));
  if (!name.isEmpty()) parts << name;
  if (session.client()) parts << session.client()->workspace();
  return parts.join(QStringLiteral(" \u00B7 "));
}

QString labelKey(const QString& field) { return QStringLiteral("modules.placeholder.") + field; }

}  // namespace module_placeholder_detail

using namespace module_placeholder_detail;

ModulePlaceholder::ModulePlaceholder(QString name, ModuleKind kind, bool known, ModuleContext context,
                                     QWidget* parent)
    : KitWidget(parent), name_(std::move(name)), kind_(kind), known_(known), context_(std::move(context)) {
  setObjectName(QStringLiteral("module-placeholder"));
  switch (kind_) {
    case ModuleKind::Screen: buildPage(); break;
    case ModuleKind::View: buildCard(true); break;
    case ModuleKind::Dialog: buildCard(false); break;
    case ModuleKind::Wrapper: {
      // A wrapper with nothing of its own yet shows its content as it is.
      auto* column = new QVBoxLayout(this);
      column->setContentsMargins(0, 0, 0, 0);
      if (context_.child) column->addWidget(context_.child);
      break;
    }
    case ModuleKind::Hidden:
      // Takes no room and no input until the module exists.
      buildCard(true);
      setAttribute(Qt::WA_TransparentForMouseEvents);
      hide();
      break;
  }
  TranslationsScope::watch(this, [this] { retranslate(); });
  refreshEnvironment(true);
}

ModulePlaceholder::~ModulePlaceholder() = default;

QString ModulePlaceholder::titleKey() const {
  return known_ ? QStringLiteral("modules.") + name_ : QStringLiteral("modules.unknown.title");
}

QString ModulePlaceholder::title() const { return TranslationsScope::of(this)(titleKey()); }

Label* ModulePlaceholder::argumentLabel(const QString& field) const {
  for (const auto& [key, label] : valueLabels_)
    if (key == field) return label;
  return nullptr;
}

QList<std::pair<QString, QString>> ModulePlaceholder::argumentTexts(const ModuleContext& c) {
  QList<std::pair<QString, QString>> out;
  const auto add = [&out](const char* field, const QString& text) {
    if (!text.isEmpty()) out.append({QString::fromLatin1(field), text});
  };
  const auto number = [](const std::optional<qint64>& value) {
    return value ? QString::number(*value) : QString();
  };
  if (c.session) add("session", sessionText(*c.session));
  if (c.auth) add("auth", QString::number(c.auth->accounts().size()));
  if (c.desktop) add("desktop", QStringLiteral("DesktopHost"));
  QStringList crumbs;
  for (const KivoCrumb& crumb : c.breadcrumbs) crumbs << crumb.label;
  add("breadcrumbs", crumbs.join(QStringLiteral(" \u203A ")));
  add("suggestedWorkspace", c.suggestedWorkspace);
  add("area", c.area);
  add("id", number(c.id));
  add("messageId", number(c.messageId));
  add("threadId", number(c.threadId));
  add("occurrenceStart", c.occurrenceStart);
  add("approvalType", c.approvalType);
  add("board", c.board);
  if (!c.record.isEmpty()) add("record", objectText(c.record));
  if (c.joinBundle) add("joinBundle", objectText(*c.joinBundle));
  if (c.model) add("model", QString::fromLatin1(c.model->metaObject()->className()));
  if (c.openCounter != 0) add("openCounter", QString::number(c.openCounter));
  add("title", c.title);
  add("body", c.body);
  add("confirmLabel", c.confirmLabel);
  QStringList flags;
  for (const auto& [set, flag] : {std::pair{c.tabRoot, "tabRoot"}, std::pair{c.contacts, "contacts"},
                                  std::pair{c.mine, "mine"}, std::pair{c.templates, "templates"},
                                  std::pair{c.docked, "docked"}, std::pair{c.compact, "compact"},
                                  std::pair{c.backHandling, "backHandling"}})
    if (set) flags << QString::fromLatin1(flag);
  add("flags", flags.join(QStringLiteral(", ")));
  QStringList actions;
  for (const auto& [given, action] :
       {std::pair{bool(c.onSettings), "onSettings"}, std::pair{bool(c.onManage), "onManage"},
        std::pair{bool(c.onClose), "onClose"}, std::pair{bool(c.onOpenNotification), "onOpenNotification"},
        std::pair{bool(c.onOpenChat), "onOpenChat"}, std::pair{bool(c.onOpenRecord), "onOpenRecord"},
        std::pair{bool(c.onJoinMeeting), "onJoinMeeting"}, std::pair{bool(c.onResult), "onResult"},
        std::pair{bool(c.onOpenSearch), "onOpenSearch"}, std::pair{bool(c.onBeforeOpen), "onBeforeOpen"}})
    if (given) actions << QString::fromLatin1(action);
  add("actions", actions.join(QStringLiteral(", ")));
  return out;
}

QWidget* ModulePlaceholder::buildArguments() {
  auto* nameLabel = new Label(name_);
  nameLabel->setObjectName(QStringLiteral("module-placeholder-name"));
  nameLabel->setWordWrap(true);
  valueLabels_.append({QStringLiteral("name"), nameLabel});
  for (const auto& [field, text] : argumentTexts(context_)) {
    auto* value = new Label(text);
    value->setObjectName(QStringLiteral("module-placeholder-") + field);
    value->setWordWrap(true);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    valueLabels_.append({field, value});
  }
  // The child of a module that does not wrap it stays hidden under the placeholder.
  if (context_.child && kind_ != ModuleKind::Wrapper) {
    context_.child->setParent(this);
    context_.child->hide();
  }
  arguments_ = new KivoDescriptions({});
  return arguments_;
}

void ModulePlaceholder::buildPage() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  header_ = new KivoPageHeader({QString(), context_.breadcrumbs});
  header_->titleLabel()->setObjectName(QStringLiteral("module-placeholder-title"));
  notice_ = new EmptyState({QString(), QString(), QStringLiteral("construction")});
  auto* card = new KivoCard({buildArguments(), QMargins(16, 16, 16, 16)});
  column->addWidget(header_);
  column->addWidget(new KivoPageBody({{notice_, card}}), 1);
}

void ModulePlaceholder::buildCard(bool framed) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  if (kind_ != ModuleKind::Dialog) {
    // A dialog's title is the modal's.
    title_ = new Label;
    title_->setObjectName(QStringLiteral("module-placeholder-title"));
    title_->setWordWrap(true);
    column->addWidget(title_);
  }
  message_ = new Label;
  message_->setObjectName(QStringLiteral("module-placeholder-message"));
  message_->setWordWrap(true);
  column->addWidget(message_);
  column->addWidget(buildArguments());
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  if (framed) outer->addWidget(new KivoCard({content, QMargins(12, 12, 12, 12)}));
  else outer->addWidget(content);
}

void ModulePlaceholder::retranslate() {
  const Translations& t = TranslationsScope::of(this);
  const QString title = t(titleKey());
  QCborMap arguments;
  arguments.insert(QStringLiteral("name"), name_);
  const QString heading = t(known_ ? QStringLiteral("modules.placeholder.heading")
                                   : QStringLiteral("modules.unknown.heading"));
  const QString message = t(known_ ? QStringLiteral("modules.placeholder.message")
                                   : QStringLiteral("modules.unknown.message"),
                            arguments);
  if (header_) {
    KivoPageHeader::Params params = header_->params();
    params.title = title;
    header_->setParams(params);
  }
  if (notice_) notice_->setParams({heading, message, QStringLiteral("construction")});
  if (title_) title_->setText(title);
  if (message_) message_->setText(message);
  if (arguments_) {
    QList<KivoDescription> items;
    for (const auto& [field, label] : valueLabels_) items.append({t(labelKey(field)), label, false});
    arguments_->setParams({items});
  }
}

void ModulePlaceholder::environmentChanged() {
  if (title_) title_->setTextStyle(theme().text.titleMedium);
  if (message_) message_->setTextStyle(theme().text.bodyMedium, tokens().mutedText);
  for (const auto& [field, label] : valueLabels_) label->setTextStyle(theme().text.bodyMedium);
  KitWidget::environmentChanged();
}

void ModulePlaceholder::select(const QString& view) {
  selectedView_ = view;
  if (!arguments_) return;
  Label* label = argumentLabel(QStringLiteral("view"));
  if (!label) {
    label = new Label;
    label->setObjectName(QStringLiteral("module-placeholder-view"));
    label->setWordWrap(true);
    label->setTextStyle(theme().text.bodyMedium);
    valueLabels_.append({QStringLiteral("view"), label});
  }
  label->setText(view);
  retranslate();
}

}  // namespace kivo::ui
