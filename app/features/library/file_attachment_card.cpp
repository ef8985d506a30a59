#include "features/library/file_attachment_card.h"

#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/library/media_sources.h"
#include "core/session/session.h"
#include "core/transfers/downloads_controller.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "ui/media/file_icon.h"
#include "ui/theme/theme.h"

#include <QBoxLayout>
#include <QCborValue>
#include <QPainter>
#include <QProgressBar>

namespace kivo::ui {

namespace file_card_detail {
QString mimeOf(const QCborMap& file) {
  const QString mime = file.value(QStringLiteral("mime_type")).toString();
  return mime.isEmpty() ? file.value(QStringLiteral("mime")).toString() : mime;
}
}  // namespace file_card_detail

FileAttachmentCard::FileAttachmentCard(Session* session, QCborMap file, std::function<void()> onOpen, QWidget* parent)
    : KitWidget(parent), session_(session), file_(std::move(file)), onOpen_(std::move(onOpen)) {
  setObjectName(QStringLiteral("file-attachment-card"));
  setMaximumWidth(kMaxWidth);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  const QString name = media_viewer::fileName(file_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(11, 9, 9, 9);
  column->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  icon_ = new KivoFileIcon(KivoFileIcon::Params{name, file_card_detail::mimeOf(file_), 24}, this);
  row->addWidget(icon_, 0, Qt::AlignVCenter);
  name_ = new Label(name, this);
  name_->setObjectName(QStringLiteral("file-attachment-name"));
  name_->setWordWrap(true);
  name_->setMaxLines(2);
  name_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  row->addWidget(name_, 1, Qt::AlignVCenter);
  download_ = new KitIconButton(KitIconButton::Params{QStringLiteral("download")}, this);
  download_->setObjectName(QStringLiteral("file-attachment-download"));
  connect(download_, &QAbstractButton::clicked, this, &FileAttachmentCard::onDownloadClicked);
  row->addWidget(download_, 0, Qt::AlignVCenter);
  expand_ = new KitIconButton(KitIconButton::Params{QStringLiteral("open_in_full")}, this);
  expand_->setObjectName(QStringLiteral("file-attachment-expand"));
  connect(expand_, &QAbstractButton::clicked, this, [this] {
    if (onOpen_) onOpen_();
  });
  row->addWidget(expand_, 0, Qt::AlignVCenter);
  column->addLayout(row);
  below_ = new QWidget(this);
  auto* belowLayout = new QVBoxLayout(below_);
  belowLayout->setContentsMargins(0, 6, 0, 0);
  belowLayout->setSpacing(4);
  progress_ = new QProgressBar(below_);
  progress_->setObjectName(QStringLiteral("file-attachment-progress"));
  progress_->setTextVisible(false);
  progress_->setFixedHeight(4);
  belowLayout->addWidget(progress_);
  status_ = new Label(QString(), below_);
  status_->setObjectName(QStringLiteral("file-attachment-status"));
  status_->setWordWrap(true);
  belowLayout->addWidget(status_);
  column->addWidget(below_);
  TranslationsScope::watch(this, [this] { refresh(); });
  refreshEnvironment(true);
}

QString FileAttachmentCard::cardKey(const Session* session, const QCborMap& file) {
  const QCborValue id = file.value(QStringLiteral("id"));
  QString idText = QStringLiteral("null");
  if (id.isInteger())
    idText = QString::number(id.toInteger());
  else if (id.isDouble())
    idText = QString::number(id.toDouble());
  else if (id.isString())
    idText = id.toString();
  return (session ? session->scope() : QString()) + QLatin1Char(':') + idText + QLatin1Char(':') +
         media_viewer::fileName(file);
}

void FileAttachmentCard::onDownloadClicked() {
  if (state_.cancellation) {
    state_.cancellation->cancel();
    return;
  }
  async::runDetached(download());
}

QCoro::Task<> FileAttachmentCard::download() {
  if (state_.cancellation) co_return;
  DownloadCancellation cancellation;
  state_ = State{cancellation, DownloadProgress(0, std::nullopt), false, QString(), false};
  refresh();
  co_await runSave(QPointer<FileAttachmentCard>(this), session_, file_, cancellation);
}

QCoro::Task<> FileAttachmentCard::runSave(QPointer<FileAttachmentCard> card, QPointer<Session> session, QCborMap file,
                                          DownloadCancellation cancellation) {
  // The host is taken now: the card may be gone by the time the save ends.
  QPointer<QWidget> host;
  for (QWidget* w = card; w; w = w->parentWidget())
    if (qobject_cast<MessageBarHost*>(w)) {
      host = w;
      break;
    }
  if (!host) host = card->window();
  const QString name = media_viewer::fileName(file);
  ManagedDownload* entry =
      media_viewer::saveMedia(session.data(), file, cancellation, [card](ManagedDownload* changed) {
        if (!card || !card->state_.cancellation) return;
        card->state_.progress = changed->progress();
        card->state_.saving = changed->saving();
        card->refresh();
      });
  co_await entry->done();
  const DownloadState outcome = entry->state();
  const bool failed = outcome == DownloadState::failed;
  const QString message = failed ? entry->error()
                          : outcome == DownloadState::saved ? QStringLiteral("media.saved")
                                                            : QStringLiteral("media.saveCancelled");
  if (card) {
    card->state_.cancellation.reset();
    card->state_.saving = false;
    card->state_.failed = failed;
    card->state_.message = message;
    card->refresh();
  }
  if (outcome == DownloadState::saved && host && host->isVisible())
    MessageBar::post(host, Translations::current()(QStringLiteral("media.fileSaved"),
                                                   QCborMap{{QStringLiteral("name"), name}}));
}

void FileAttachmentCard::environmentChanged() { refresh(); }

void FileAttachmentCard::refresh() {
  const Theme& t = theme();
  const Translations& tr = Translations::current();
  const QString name = media_viewer::fileName(file_);
  const QCborMap named{{QStringLiteral("name"), name}};
  const bool downloading = state_.cancellation.has_value();
  const int side = theme::desktopLayout(this) ? 30 : 40;
  for (KitIconButton* b : {download_, expand_}) b->setFixedSize(side, side);
  download_->setParams(KitIconButton::Params{downloading ? QStringLiteral("cancel") : QStringLiteral("download")});
  const QString downloadTip =
      tr(downloading ? QStringLiteral("media.cancelDownloadNamed") : QStringLiteral("media.downloadNamed"), named);
  download_->setToolTip(downloadTip);
  download_->setAccessibleName(downloadTip);
  download_->setEnabled(!(downloading && state_.saving));
  const QString expandTip = tr(QStringLiteral("media.expandNamed"), named);
  expand_->setToolTip(expandTip);
  expand_->setAccessibleName(expandTip);
  expand_->setEnabled(bool(onOpen_));
  name_->setFont(Theme::font(t.text.bodyMedium));
  name_->setTextColor(t.scheme.onSurface);

  below_->setVisible(downloading || !state_.message.isEmpty());
  progress_->setVisible(downloading);
  if (downloading) {
    const std::optional<double> fraction = state_.progress.fraction();
    if (state_.saving) {
      progress_->setRange(0, 1000);
      progress_->setValue(1000);
    } else if (fraction) {
      progress_->setRange(0, 1000);
      progress_->setValue(int(*fraction * 1000));
    } else {
      progress_->setRange(0, 0);  // indeterminate
    }
    status_->setText(state_.saving ? tr(QStringLiteral("media.chooseLocation"))
                                   : media_viewer::downloadProgressLabel(tr, state_.progress));
  } else {
    status_->setText(tr.orRaw(state_.message));
  }
  status_->setFont(Theme::font(12));
  status_->setTextColor(state_.failed ? t.scheme.error
                                      : (t.scheme.onSurfaceVariant.isValid() ? t.scheme.onSurfaceVariant
                                                                             : t.scheme.onSurface));
  progress_->setStyleSheet(QStringLiteral("QProgressBar{border:0;border-radius:2px;background:%1;}"
                                          "QProgressBar::chunk{border-radius:2px;background:%2;}")
                               .arg(t.scheme.surfaceContainerHighest.isValid() ? t.scheme.surfaceContainerHighest.name()
                                                                               : t.scheme.outlineVariant.name(),
                                    t.scheme.primary.name()));
}

void FileAttachmentCard::paintEvent(QPaintEvent*) {
  const Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(t.scheme.outlineVariant.isValid() ? t.scheme.outlineVariant : t.scheme.outline, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

}  // namespace kivo::ui
