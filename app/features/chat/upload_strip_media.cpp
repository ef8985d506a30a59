#include "features/chat/upload_strip_media.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QCoro/QCoroSignal>
#include <functional>

#include "core/i18n/text.h"
#include "ui/chat/attachment_paste_region.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/modal.h"
#include "ui/kit/navigator.h"
#include "ui/theme/theme.h"

namespace kivo::features {

namespace upload_strip_media_detail {

constexpr qreal kDialogWidth = 440;

// The open dialog, window-modal and not blocking: every chosen file under
// its own name.
QCoro::Task<QList<NamedFile>> pickFiles(QPointer<QWidget> context) {
  QWidget* window = context ? context->window() : QApplication::activeWindow();
  auto* dialog = new QFileDialog(window, i18n::text(QStringLiteral("chat.attachFile")));
  dialog->setFileMode(QFileDialog::ExistingFiles);
  const QPointer<QFileDialog> guard(dialog);
  dialog->open();
  const int result = co_await qCoro(dialog, &QDialog::finished);
  QList<NamedFile> files;
  if (guard && result == QDialog::Accepted) {
    const QStringList chosen = guard->selectedFiles();
    for (const QString& path : chosen) files.append(NamedFile(PickedFile(path), QFileInfo(path).fileName()));
  }
  if (guard) guard->deleteLater();
  co_return files;
}

QCoro::Task<QVariant> showDictationDialog(QPointer<QWidget> context, QString failure) {
  if (!context) co_return QVariant();
  ui::Navigator* nav = ui::Navigator::of(context);
  if (!nav) co_return QVariant();
  const auto choose = [](QWidget* inside, DictationChoice choice) {
    ui::modal::closeDialog(inside, QVariant::fromValue(int(choice)));
  };
  auto* discard = new ui::KitButton({ui::KitButton::Variant::Text, QStringLiteral("chat.discard")});
  discard->setObjectName(QStringLiteral("dictation-discard"));
  auto* attach = new ui::KitButton({ui::KitButton::Variant::Text, QStringLiteral("chat.attachVoice")});
  attach->setObjectName(QStringLiteral("dictation-attach-voice"));
  auto* retry = new ui::KitButton({ui::KitButton::Variant::Filled, QStringLiteral("chat.retry")});
  retry->setObjectName(QStringLiteral("dictation-retry"));
  QObject::connect(discard, &QAbstractButton::clicked, discard,
                   [discard, choose] { choose(discard, DictationChoice::discard); });
  QObject::connect(attach, &QAbstractButton::clicked, attach,
                   [attach, choose] { choose(attach, DictationChoice::attachVoice); });
  QObject::connect(retry, &QAbstractButton::clicked, retry, [retry, choose] { choose(retry, DictationChoice::retry); });
  auto* text = new ui::Label(i18n::text(failure) + QLatin1Char('\n') + i18n::text(QStringLiteral("chat.recordingKept")));
  text->setObjectName(QStringLiteral("dictation-error-text"));
  text->setWordWrap(true);
  text->setFont(ui::Theme::font(14));
  auto* modal = new ui::KivoModal({QStringLiteral("chat.dictateError"), text, {discard, attach, retry}, kDialogWidth});
  modal->setObjectName(QStringLiteral("dictation-error"));
  auto* route = new ui::Route(ui::Route::Kind::Dialog, modal);
  route->barrierColor = QColor::fromRgba(0x59000000);
  // The recording is at stake: only the dialog's own buttons close it.
  route->barrierDismissible = false;
  const QVariant answer = co_await nav->pushForResult(route);
  co_return answer;
}

}  // namespace upload_strip_media_detail

QCoro::Task<DictationChoice> askDictationFailure(QWidget* context, QString failure) {
  const QVariant answer = co_await upload_strip_media_detail::showDictationDialog(context, std::move(failure));
  if (!answer.isValid()) co_return DictationChoice::discard;
  co_return DictationChoice(answer.toInt());
}

ComposerMediaHooks composerMediaHooks(QWidget* context) {
  const QPointer<QWidget> guard(context);
  ComposerMediaHooks hooks;
  hooks.pickFiles = [guard] { return upload_strip_media_detail::pickFiles(guard); };
  hooks.clipboardFiles = [] { return ui::clipboardAttachments(); };
  hooks.clipboardText = [] {
    const QClipboard* clipboard = QApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
  };
  hooks.dictationFailed = [guard](QString failure) { return askDictationFailure(guard.data(), std::move(failure)); };
  return hooks;
}

}  // namespace kivo::features
