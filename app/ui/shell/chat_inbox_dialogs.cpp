#include "ui/shell/chat_inbox_dialogs.h"

#include "core/i18n/text.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/modal.h"
#include "ui/shell/chat_inbox_rules.h"
#include "ui/shell/keyboard_help.h"
#include "ui/shell/module_registry.h"
#include "ui/theme/theme.h"

#include <functional>

namespace kivo::ui::chat_inbox {

QCoro::Task<QVariant> confirmChatAction(QWidget* context, ModuleContext arguments) {
  if (!context) co_return QVariant();
  const QString title = i18n::text(arguments.title);
  const QString body = i18n::text(arguments.body);
  const QString confirm = arguments.confirmLabel.isEmpty() ? QStringLiteral("common.confirm") : arguments.confirmLabel;
  // Named first: a capturing lambda inside a co_await expression is destroyed twice by GCC 12.
  const std::function<QWidget*()> build = [title, body, confirm] {
    auto* cancel = new KitButton({KitButton::Variant::Text, QStringLiteral("common.cancel")});
    cancel->setObjectName(QStringLiteral("chat-confirm-cancel"));
    KitButton::Params ok{KitButton::Variant::Filled};
    ok.labelKey = confirm;
    auto* accept = new KitButton(ok);
    accept->setObjectName(QStringLiteral("chat-confirm-ok"));
    QObject::connect(cancel, &QAbstractButton::clicked, cancel, [cancel] { modal::closeDialog(cancel, false); });
    QObject::connect(accept, &QAbstractButton::clicked, accept, [accept] { modal::closeDialog(accept, true); });
    auto* question = new Label(body);
    question->setObjectName(QStringLiteral("chat-confirm-body"));
    question->setWordWrap(true);
    question->setFont(Theme::font(14));
    return new KivoModal({title, question, {cancel, accept}, kConfirmWidth});
  };
  const QVariant answer = co_await modal::showKivoDialog(context, build);
  co_return QVariant(answer.typeId() == QMetaType::Bool && answer.toBool());
}

QCoro::Task<> showChatKeySheet(QWidget* context) {
  // The shell's one key dialog, with the chat's lines.
  QList<keyboard_help::KeyRow> rows;
  for (const KeyRow& row : shortcutRows()) rows.append(keyboard_help::KeyRow(keyLabel(row.keys), row.textKey));
  auto shown = keyboard_help::showKeyboardHelp(context, std::move(rows));
  co_await std::move(shown);
}

}  // namespace kivo::ui::chat_inbox
