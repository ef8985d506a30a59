#include "features/library/media_viewer_body.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/api_transfers.h"
#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/library/media_playback_source.h"
#include "core/reveal_io/reveal_io.h"
#include "core/session/session.h"
#include "features/library/media_file_card.h"
#include "features/library/media_office_view.h"
#include "features/library/media_pdf_view.h"
#include "features/library/media_picture_view.h"
#include "features/library/media_playback_view.h"
#include "features/library/media_text_view.h"
#include "ui/kit/controls.h"
#include "ui/kit/divider.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/notices.h"
#include "ui/theme/theme.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QTimer>

namespace kivo::ui {

namespace media_viewer_body_detail {

QWidget* errorContent(const QString& error, MediaViewerBodyState* state) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("media-viewer-error"));
  auto* column = new QVBoxLayout(box);
  column->addStretch(1);
  auto* text = new Label(i18n::text(error), box);
  text->setObjectName(QStringLiteral("media-viewer-error-text"));
  text->setAlignment(Qt::AlignHCenter);
  text->setWordWrap(true);
  column->addWidget(text);
  auto* retry = new KitButton(KitButton::Params{KitButton::Variant::Outlined, QStringLiteral("common.retry"), QString(),
                                                QStringLiteral("refresh")},
                              box);
  retry->setObjectName(QStringLiteral("media-viewer-retry"));
  QObject::connect(retry, &QAbstractButton::clicked, state, [state] { async::runDetached(state->load()); });
  column->addWidget(retry, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return box;
}

}  // namespace media_viewer_body_detail

MediaViewerBody::MediaViewerBody(Params params, QWidget* parent)
    : KitWidget(parent), state_(new MediaViewerBodyState(std::move(params), this)) {
  setObjectName(QStringLiteral("media-viewer-body"));
  setFocusPolicy(Qt::StrongFocus);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  header_ = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(16, 8, 8, 8);
  headerRow->setSpacing(4);
  name_ = new Label(QString(), header_);
  name_->setObjectName(QStringLiteral("media-viewer-name"));
  name_->setElideMode(Qt::ElideRight);
  name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  headerRow->addWidget(name_, 1);

  actions_ = new QWidget(header_);
  auto* actionRow = new QHBoxLayout(actions_);
  actionRow->setContentsMargins(0, 0, 0, 0);
  actionRow->setSpacing(2);
  previous_ = new KitIconButton({QStringLiteral("chevron_left"), QStringLiteral("media.previousImage")}, actions_);
  previous_->setObjectName(QStringLiteral("media-viewer-previous"));
  actionRow->addWidget(previous_);
  position_ = new Label(QString(), actions_);
  position_->setObjectName(QStringLiteral("media-viewer-position"));
  actionRow->addWidget(position_);
  next_ = new KitIconButton({QStringLiteral("chevron_right"), QStringLiteral("media.nextImage")}, actions_);
  next_->setObjectName(QStringLiteral("media-viewer-next"));
  actionRow->addWidget(next_);
  headerRow->addWidget(actions_);
  download_ = new KitIconButton({QStringLiteral("download"), QStringLiteral("media.download")}, header_);
  download_->setObjectName(QStringLiteral("media-viewer-download"));
  headerRow->addWidget(download_);
  close_ = new KitIconButton({QStringLiteral("close"), QStringLiteral("media.closePreview")}, header_);
  close_->setObjectName(QStringLiteral("media-viewer-close"));
  headerRow->addWidget(close_);
  outer->addWidget(header_);

  // The offer to edit a copy of a read-only chat office attachment.
  copyBlock_ = new QWidget(this);
  copyBlock_->setObjectName(QStringLiteral("media-viewer-copy-block"));
  auto* copyRow = new QHBoxLayout(copyBlock_);
  copyRow->setContentsMargins(16, 0, 16, 8);
  copyRow->setSpacing(12);
  copyConsequence_ = new Label(QString(), copyBlock_);
  copyConsequence_->setWordWrap(true);
  copyRow->addWidget(copyConsequence_, 1);
  editCopy_ = new KitButton(KitButton::Params{KitButton::Variant::Outlined, QStringLiteral("media.editCopy"), QString(),
                                              QStringLiteral("edit")},
                            copyBlock_);
  editCopy_->setObjectName(QStringLiteral("media-viewer-edit-copy"));
  copyRow->addWidget(editCopy_, 0, Qt::AlignVCenter);
  outer->addWidget(copyBlock_);

  copyError_ = new Notice(Notice::Params{QString(), NoticeTone::warning, {}, nullptr, QMargins(16, 0, 16, 8)}, this);
  copyError_->setObjectName(QStringLiteral("media-viewer-copy-error"));
  outer->addWidget(copyError_);
  copyNotice_ = new Notice(Notice::Params{QString(), NoticeTone::warning, {}, nullptr, QMargins(16, 0, 16, 8)}, this);
  copyNotice_->setObjectName(QStringLiteral("media-viewer-copy-notice"));
  outer->addWidget(copyNotice_);

  reveal_ = new KitButton(KitButton::Params{KitButton::Variant::Text, QStringLiteral("downloads.reveal"), QString(),
                                            QStringLiteral("folder_open")},
                          this);
  reveal_->setObjectName(QStringLiteral("media-viewer-reveal"));
  auto* revealRow = new QHBoxLayout;
  revealRow->setContentsMargins(8, 0, 16, 4);
  revealRow->addWidget(reveal_);
  revealRow->addStretch(1);
  outer->addLayout(revealRow);

  divider_ = new KitDivider(0, 1.0, this);
  outer->addWidget(divider_);

  // The running save, or how the last one ended.
  status_ = new QWidget(this);
  status_->setObjectName(QStringLiteral("media-viewer-status"));
  auto* statusColumn = new QVBoxLayout(status_);
  statusColumn->setContentsMargins(16, 8, 16, 8);
  statusColumn->setSpacing(6);
  statusBar_ = new QProgressBar(status_);
  statusBar_->setObjectName(QStringLiteral("media-viewer-status-bar"));
  statusBar_->setTextVisible(false);
  statusBar_->setFixedHeight(4);
  statusBar_->setRange(0, 1000);
  statusColumn->addWidget(statusBar_);
  auto* statusRow = new QHBoxLayout;
  statusRow->setSpacing(8);
  statusText_ = new Label(QString(), status_);
  statusText_->setObjectName(QStringLiteral("media-viewer-status-text"));
  statusText_->setWordWrap(true);
  statusRow->addWidget(statusText_, 1);
  cancel_ = new KitButton(KitButton::Params{KitButton::Variant::Text, QStringLiteral("media.cancelDownload")}, status_);
  cancel_->setObjectName(QStringLiteral("media-viewer-cancel-download"));
  statusRow->addWidget(cancel_, 0, Qt::AlignVCenter);
  retrySave_ = new KitButton(KitButton::Params{KitButton::Variant::Text, QStringLiteral("media.retryDownload")}, status_);
  retrySave_->setObjectName(QStringLiteral("media-viewer-retry-download"));
  statusRow->addWidget(retrySave_, 0, Qt::AlignVCenter);
  statusColumn->addLayout(statusRow);
  outer->addWidget(status_);

  contentArea_ = new QVBoxLayout;
  contentArea_->setContentsMargins(12, 12, 12, 12);
  outer->addLayout(contentArea_, 1);

  MediaViewerBodyState* state = state_;
  connect(previous_, &QAbstractButton::clicked, state, [state] { state->navigate(-1); });
  connect(next_, &QAbstractButton::clicked, state, [state] { state->navigate(1); });
  connect(download_, &QAbstractButton::clicked, state, [state] { async::runDetached(state->save()); });
  connect(close_, &QAbstractButton::clicked, this, &MediaViewerBody::closeRequested);
  connect(editCopy_, &QAbstractButton::clicked, state, [state] { async::runDetached(state->editCopy()); });
  connect(cancel_, &QAbstractButton::clicked, state, [state] { state->cancelDownload(); });
  connect(retrySave_, &QAbstractButton::clicked, state, [state] { async::runDetached(state->save()); });
  connect(reveal_, &QAbstractButton::clicked, this, [this] {
    const std::optional<QString> path = state_->savedPath();
    if (!path) return;
    const QPointer<MediaViewerBody> self(this);
    async::runDetached([](QPointer<MediaViewerBody> view, QString saved) -> QCoro::Task<> {
      try {
        channel::Messenger* messenger = reveal_io::messenger();
        if (!messenger) throw FormatError(QStringLiteral("downloads.revealFailed"));
        co_await reveal_io::revealInFolder(messenger, saved);
      } catch (const std::exception& e) {
        if (view) theme::showError(view, e);
      }
    }(self, *path));
  });
  connect(state_, &MediaViewerBodyState::changed, this, &MediaViewerBody::rebuild);
  connect(state_, &MediaViewerBodyState::closeRequested, this, &MediaViewerBody::closeRequested);
  TranslationsScope::watch(this, [this] { environmentChanged(); });
  refreshEnvironment(true);
  // The body loads as soon as it exists.
  async::runDetached(state_->load());
}

MediaViewerBody::~MediaViewerBody() = default;

void MediaViewerBody::environmentChanged() { rebuild(); }

void MediaViewerBody::rebuild() {
  const Theme& t = theme();
  const MediaViewerBodyState& s = *state_;
  const QString kind = s.kind();
  const bool picture = kind == QLatin1String("image");
  const QColor muted = t.scheme.onSurfaceVariant.isValid() ? t.scheme.onSurfaceVariant : t.scheme.onSurface;

  name_->setText(media_viewer::fileName(s.file()));
  name_->setFont(Theme::font(t.text.titleMedium.size, 600));

  const QList<QCborMap> gallery = s.gallery();
  const int index = s.index();
  const bool paging = picture && gallery.size() >= 2;
  actions_->setVisible(paging);
  previous_->setEnabled(index >= 1);
  next_->setEnabled(index >= 0 && index < gallery.size() - 1);
  position_->setText(QStringLiteral("%1/%2").arg(index + 1).arg(gallery.size()));
  position_->setFont(Theme::font(12));
  position_->setTextColor(muted);

  download_->setVisible(!s.confidential());
  download_->setEnabled(!s.saving());
  close_->setVisible(!s.docked());

  copyBlock_->setVisible(s.canEditCopy());
  copyConsequence_->setText(i18n::text(QStringLiteral("media.copyConsequence")));
  copyConsequence_->setFont(Theme::font(t.text.bodyMedium));
  copyConsequence_->setTextColor(muted);
  editCopy_->setEnabled(!s.copying());
  KitButton::Params editParams = editCopy_->params();
  editParams.icon = s.copying() ? QStringLiteral("hourglass_empty") : QStringLiteral("edit");
  editCopy_->setParams(editParams);

  copyError_->setVisible(!s.copyError().isEmpty());
  if (!s.copyError().isEmpty())
    copyError_->setParams(Notice::Params{s.copyError(), NoticeTone::warning, {}, nullptr, QMargins(16, 0, 16, 8)});
  copyNotice_->setVisible(!s.copyNotice().isEmpty());
  if (!s.copyNotice().isEmpty())
    copyNotice_->setParams(Notice::Params{s.copyNotice(), NoticeTone::warning, {}, nullptr, QMargins(16, 0, 16, 8)});
  reveal_->setVisible(s.savedPath().has_value());

  const bool showStatus = s.saving() || !s.saveError().isEmpty() || !s.saveMessage().isEmpty();
  status_->setVisible(showStatus);
  statusBar_->setVisible(s.saving());
  if (s.saving()) {
    const std::optional<double> fraction =
        s.waitingForLocation() ? std::optional<double>(1.0) : (s.progress() ? s.progress()->fraction() : std::nullopt);
    if (fraction) {
      statusBar_->setRange(0, 1000);
      statusBar_->setValue(int(*fraction * 1000));
    } else {
      statusBar_->setRange(0, 0);  // indeterminate
    }
  }
  QString statusText;
  bool statusError = false;
  if (s.saving()) {
    statusText = s.waitingForLocation() ? i18n::text(QStringLiteral("media.chooseLocation"))
                                        : media_viewer::downloadProgressLabel(Translations::current(), s.progress());
  } else if (!s.saveError().isEmpty()) {
    statusText = i18n::text(s.saveError());
    statusError = true;
  } else {
    statusText = i18n::text(s.saveMessage());
  }
  statusText_->setText(statusText);
  statusText_->setFont(Theme::font(13));
  statusText_->setTextColor(statusError ? t.scheme.error : t.scheme.onSurface);
  cancel_->setVisible(s.saving() && !s.waitingForLocation());
  retrySave_->setVisible(!s.saving() && !s.saveError().isEmpty());

  rebuildContent();
}

QString MediaViewerBody::contentKey() const {
  const MediaViewerBodyState& s = *state_;
  const QString kind = s.kind();
  const QString generation = QString::number(s.generation());
  if (s.loading()) return QStringLiteral("loading:") + generation;
  if (!s.error().isEmpty()) return QStringLiteral("error:") + generation + QLatin1Char(':') + s.error();
  if (kind == QLatin1String("image") && s.hasBytes()) return QStringLiteral("image:") + generation;
  if ((kind == QLatin1String("audio") || kind == QLatin1String("video")) && s.playback())
    return QStringLiteral("media:") + QString::number(JsonValues::number(s.file(), QStringLiteral("id"))) +
           QLatin1Char(':') + s.playback()->url.toString();
  if (kind == QLatin1String("pdf") && s.hasBytes()) return QStringLiteral("pdf:") + generation;
  if (s.textPayload()) return QStringLiteral("text:") + generation;
  if (s.session()) {
    const std::optional<QUrl> editor = api::attachmentUri(JsonValues::text(s.editor(), QStringLiteral("editor_url")),
                                                          s.session()->client()->workspace());
    if (editor) return QStringLiteral("office:") + editor->toString();
  }
  return QStringLiteral("card:") + generation;
}

void MediaViewerBody::rebuildContent() {
  const QString key = contentKey();
  if (key == contentKey_ && content_) {
    // The same content: only the file card follows the save and editor state.
    if (auto* card = qobject_cast<MediaFileCard*>(content_.data())) {
      MediaFileCard::Params params = card->params();
      params.saving = state_->saving();
      params.editorError = state_->editorError();
      card->setParams(params);
    }
    return;
  }
  contentKey_ = key;
  const bool hadFocus = content_ && content_->hasFocus();
  if (content_) {
    content_->hide();
    content_->deleteLater();
  }
  content_ = buildContent();
  const bool flush = key.startsWith(QLatin1String("pdf:")) || key.startsWith(QLatin1String("office:"));
  contentArea_->setContentsMargins(flush ? QMargins() : QMargins(12, 12, 12, 12));
  contentArea_->addWidget(content_);
  if (auto* picture = qobject_cast<MediaPictureView*>(content_.data())) {
    if (layout()) layout()->activate();
    picture->setBytes(state_->bytes());
  }
  if (hadFocus || key.startsWith(QLatin1String("image:"))) takeFocus();
}

QWidget* MediaViewerBody::buildContent() {
  const MediaViewerBodyState& s = *state_;
  MediaViewerBodyState* state = state_;
  const QString kind = s.kind();
  const QString name = media_viewer::fileName(s.file());
  if (s.loading()) return new KivoPageLoading(this);
  if (!s.error().isEmpty()) {
    QWidget* box = media_viewer_body_detail::errorContent(s.error(), state);
    box->setParent(this);
    return box;
  }
  if (kind == QLatin1String("image") && s.hasBytes()) {
    auto* picture = new MediaPictureView(this);
    picture->setObjectName(QStringLiteral("media-viewer-picture"));
    picture->setPageable(s.gallery().size() >= 2);
    // The bytes are given once the view has its size (rebuildContent), so
    // the first decode is already at display size.
    connect(picture, &MediaPictureView::navigateRequested, state, [state](int delta) { state->navigate(delta); });
    return picture;
  }
  if ((kind == QLatin1String("audio") || kind == QLatin1String("video")) && s.playback()) {
    MediaPlaybackView::Params params;
    params.source = MediaPlaybackSource{s.playback()->url, s.playback()->headers, kind == QLatin1String("video")};
    params.name = name;
    params.aspectRatio = media_viewer::mediaAspectRatio(s.file(), 16.0 / 9.0);
    auto* holder = new QWidget(this);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    auto* player = new MediaPlaybackView(std::move(params), holder);
    player->setObjectName(QStringLiteral("media-viewer-player"));
    column->addWidget(player);
    column->addStretch(1);
    return holder;
  }
  if (kind == QLatin1String("pdf") && s.hasBytes()) {
    auto* pdf = new MediaPdfView(this);
    pdf->setObjectName(QStringLiteral("media-viewer-pdf"));
    pdf->setDocument(s.bytes(), name);
    return pdf;
  }
  if (s.textPayload()) {
    auto* text = new MediaTextView(this);
    text->setObjectName(QStringLiteral("media-viewer-text"));
    text->setPayload(*s.textPayload());
    return text;
  }
  if (s.session()) {
    const std::optional<QUrl> editor = api::attachmentUri(JsonValues::text(s.editor(), QStringLiteral("editor_url")),
                                                          s.session()->client()->workspace());
    if (editor) {
      auto* office = new MediaOfficeView(this);
      office->setObjectName(QStringLiteral("media-viewer-office"));
      connect(office, &MediaOfficeView::failed, state, [state](const QString& key) { state->setError(key); });
      office->open(*editor);
      return office;
    }
  }
  const QCborMap& file = s.file();
  QString mime = JsonValues::text(file, QStringLiteral("mime_type"));
  if (mime.isEmpty()) mime = JsonValues::text(file, QStringLiteral("mime"));
  auto* card = new MediaFileCard(MediaFileCard::Params{name, mime, s.editorError(), s.confidential(), s.saving()}, this);
  connect(card, &MediaFileCard::downloadRequested, state, [state] { async::runDetached(state->save()); });
  connect(card, &MediaFileCard::retryRequested, state, [state] { async::runDetached(state->load()); });
  return card;
}

void MediaViewerBody::takeFocus() {
  if (!isVisible()) return;
  if (auto* picture = qobject_cast<MediaPictureView*>(content_.data())) {
    picture->setFocus(Qt::OtherFocusReason);
    return;
  }
  setFocus(Qt::OtherFocusReason);
}

void MediaViewerBody::showEvent(QShowEvent* event) {
  KitWidget::showEvent(event);
  QTimer::singleShot(0, this, [this] {
    if (!focusWidget() || !isAncestorOf(focusWidget())) takeFocus();
  });
}

void MediaViewerBody::keyPressEvent(QKeyEvent* event) {
  const QString kind = state_->kind();
  switch (event->key()) {
    case Qt::Key_Escape:
      // A docked window handles Escape itself.
      if (state_->docked()) break;
      Q_EMIT closeRequested();
      event->accept();
      return;
    case Qt::Key_Left:
    case Qt::Key_Right:
      if (kind != QLatin1String("image")) break;
      state_->navigate(event->key() == Qt::Key_Left ? -1 : 1);
      event->accept();
      return;
    default:
      break;
  }
  KitWidget::keyPressEvent(event);
}

void MediaViewerBody::paintEvent(QPaintEvent*) {
  if (state_->docked()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 12, 12);
  painter.fillPath(path, theme().scheme.surface);
}

}  // namespace kivo::ui
