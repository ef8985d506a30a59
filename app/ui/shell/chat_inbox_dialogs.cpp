#include "ui/shell/chat_inbox_dialogs.h"

#include "core/i18n/text.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_widget.h"
#include "ui/kit/label.h"
#include "ui/kit/modal.h"
#include "ui/shell/chat_inbox_rules.h"
#include "ui/shell/module_registry.h"
#include "ui/theme/theme.h"

#include <QGridLayout>
#include <QVBoxLayout>
#include <functional>

namespace kivo::ui::chat_inbox {

namespace chat_inbox_dialogs_detail {

// The key sheet's lines: keys in a fixed column, descriptions beside them.
class ChatKeySheetBody : public KitWidget {
 public:
  ChatKeySheetBody() {
    setObjectName(QStringLiteral("chat-key-sheet"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->setColumnMinimumWidth(0, kKeyColumn);
    grid->setColumnStretch(1, 1);
    int line = 0;
    for (const KeyRow& row : shortcutRows()) {
      auto* keys = new Label(keyLabel(row.keys), this);
      keys->setObjectName(QStringLiteral("chat-key-") + QString::number(line));
      keys->setFixedWidth(kKeyColumn);
      auto* text = new Label(i18n::text(row.textKey), this);
      text->setWordWrap(true);
      grid->addWidget(keys, line, 0, Qt::AlignTop);
      grid->addWidget(text, line, 1);
      keys_.append(keys);
      texts_.append(text);
      ++line;
    }
    refreshEnvironment(true);
  }

 protected:
  void environmentChanged() override {
    const Theme& th = theme();
    QFont mono = Theme::font(12, 600);
    mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    mono.setStyleHint(QFont::Monospace);
    for (Label* k : std::as_const(keys_)) {
      k->setFont(mono);
      k->setTextColor(th.scheme.primary);
    }
    for (Label* t : std::as_const(texts_)) {
      t->setFont(Theme::font(13));
      t->setTextColor(th.scheme.onSurface);
    }
  }

 private:
  QList<Label*> keys_;
  QList<Label*> texts_;
};

}  // namespace chat_inbox_dialogs_detail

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
  if (!context) co_return;
  const std::function<QWidget*()> build = [] {
    auto* close = new KitButton({KitButton::Variant::Text, QStringLiteral("common.close")});
    close->setObjectName(QStringLiteral("chat-key-sheet-close"));
    QObject::connect(close, &QAbstractButton::clicked, close, [close] { modal::closeDialog(close); });
    return new KivoModal({i18n::text(QStringLiteral("keys.title")), new chat_inbox_dialogs_detail::ChatKeySheetBody,
                          {close}, qreal(kKeySheetWidth)});
  };
  co_await modal::showKivoDialog(context, build);
}

}  // namespace kivo::ui::chat_inbox
