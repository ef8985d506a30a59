#include "features/chat/voice_recorder.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/async/detached_task.h"
#include "core/chat/voice_clip_platform.h"
#include "core/chat/voice_clip_state.h"
#include "core/i18n/text.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/label.h"
#include "ui/kit/modal.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/kit/tokens.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

namespace kivo::features {

namespace composer_media {

QCoro::Task<std::optional<RecordedClip>> recordClip(QWidget* context, bool dictate, RecordOptions options) {
  ui::Navigator* nav = ui::Navigator::of(context);
  if (!nav) co_return std::nullopt;
  std::unique_ptr<VoiceRecorder> recorder =
      options.makeRecorder ? options.makeRecorder() : voice_clip_platform::makeRecorder();
  auto* dialog = new VoiceRecorderDialog(dictate, std::move(recorder), options.clock, options.folder);
  auto clip = std::make_shared<std::optional<RecordedClip>>();
  QObject::connect(dialog, &VoiceRecorderDialog::finished, dialog, [dialog, clip](const RecordedClip& recorded) {
    *clip = recorded;
    ui::modal::closeDialog(dialog, true);
  });
  auto* route = new ui::Route(ui::Route::Kind::Dialog, dialog);
  route->barrierColor = QColor::fromRgba(0x59000000);
  // Only cancel (or the close button) ends a recording, never a tap beside
  // the dialog.
  route->barrierDismissible = false;
  const QPointer<VoiceRecorderDialog> guard(dialog);
  route->willPop = [guard] { return !guard || guard->state()->canCancel(); };
  auto pushed = nav->pushForResult(route);
  co_await std::move(pushed);
  std::optional<RecordedClip> result = *clip;
  co_return result;
}

QCoro::Task<bool> recordVoiceNote(QWidget* context, AddVoiceUpload addUpload, RecordOptions options) {
  auto recording = recordClip(context, false, std::move(options));
  const std::optional<RecordedClip> clip = co_await std::move(recording);
  if (!clip || !addUpload) co_return false;
  const QString path = clip->file.path();
  auto adding = addUpload(*clip);
  co_await std::move(adding);
  // The queue works from its own copy now.
  QFile::remove(path);
  co_return true;
}

}  // namespace composer_media

// ---- Elapsed time --------------------------------------------------------

ElapsedTimeView::ElapsedTimeView(QWidget* parent) : KitWidget(parent), text_(voice_clip::elapsedText(0)) {
  setObjectName(QStringLiteral("voice-elapsed"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  refreshEnvironment(true);
}

void ElapsedTimeView::setText(const QString& text) {
  if (text_ == text) return;
  text_ = text;
  setAccessibleName(text);
  updateGeometry();
  update();
}

QFont ElapsedTimeView::font() const { return ui::Theme::font(40, 300); }

qreal ElapsedTimeView::cellWidth() const {
  const QFontMetricsF metrics(font());
  qreal widest = 0;
  for (char digit = '0'; digit <= '9'; ++digit)
    widest = std::max(widest, metrics.horizontalAdvance(QChar::fromLatin1(digit)));
  return widest;
}

QSize ElapsedTimeView::sizeHint() const {
  const QFontMetricsF metrics(font());
  qreal width = 0;
  const qreal cell = cellWidth();
  for (const QChar c : text_) width += c.isDigit() ? cell : metrics.horizontalAdvance(c);
  return QSize(int(std::ceil(width)) + 2, int(std::ceil(metrics.height())));
}

void ElapsedTimeView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QFont f = font();
  p.setFont(f);
  p.setPen(theme().scheme.onSurface);
  const QFontMetricsF metrics(f);
  const qreal cell = cellWidth();
  qreal total = 0;
  for (const QChar c : text_) total += c.isDigit() ? cell : metrics.horizontalAdvance(c);
  qreal x = (width() - total) / 2;
  for (const QChar c : text_) {
    const qreal w = c.isDigit() ? cell : metrics.horizontalAdvance(c);
    p.drawText(QRectF(x, 0, w, height()), Qt::AlignCenter, QString(c));
    x += w;
  }
}

void ElapsedTimeView::environmentChanged() {
  updateGeometry();
  update();
}

// ---- Dialog -------------------------------------------------------------

VoiceRecorderDialog::VoiceRecorderDialog(bool dictate, std::unique_ptr<VoiceRecorder> recorder, Clock* clock,
                                         QString folder, QWidget* parent)
    : KivoModal(Params{}, parent),
      state_(new VoiceRecorderState(std::move(recorder), dictate, clock, std::move(folder), this)) {
  setObjectName(QStringLiteral("voice-recorder"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  ui::Notice::Params notice;
  notice.tone = ui::NoticeTone::warning;
  notice_ = new ui::Notice(notice, body);
  notice_->setObjectName(QStringLiteral("voice-error"));
  column->addWidget(notice_);

  mic_ = new ui::IconView(QStringLiteral("mic"), 48, QColor(), body);
  mic_->setObjectName(QStringLiteral("voice-mic"));
  column->addWidget(mic_, 0, Qt::AlignHCenter);

  elapsed_ = new ElapsedTimeView(body);
  column->addWidget(elapsed_);

  hint_ = new ui::Label(i18n::text(QStringLiteral("chat.composerMedia.maxLength")), body);
  hint_->setObjectName(QStringLiteral("voice-hint"));
  hint_->setWordWrap(true);
  hint_->setAlignment(Qt::AlignHCenter);
  column->addWidget(hint_);

  cancel_ = new ui::KitButton(QStringLiteral("common.cancel"), ui::KitButton::Variant::Text);
  cancel_->setObjectName(QStringLiteral("voice-cancel"));
  finish_ = new ui::KitButton(
      dictate ? QStringLiteral("chat.composerMedia.transcribe") : QStringLiteral("chat.attachVoice"),
      ui::KitButton::Variant::Filled);
  finish_->setObjectName(QStringLiteral("voice-finish"));

  Params frame;
  frame.title = i18n::text(titleKey());
  frame.width = voice_recorder::kDialogWidth;
  frame.body = body;
  frame.actions = {cancel_, finish_};
  setParams(frame);

  connect(cancel_, &ui::KitButton::clicked, this, [this] {
    if (!state_->canCancel()) return;
    state_->close();
    ui::modal::closeDialog(this);
  });
  connect(finish_, &ui::KitButton::clicked, this, [this] { async::runDetached(state_->finish()); });
  connect(state_, &VoiceRecorderState::changed, this, &VoiceRecorderDialog::sync);
  connect(state_, &VoiceRecorderState::finished, this, &VoiceRecorderDialog::finished);
  TranslationsScope::watch(this, [this] {
    Params shown = params();
    shown.title = i18n::text(titleKey());
    setParams(shown);
    hint_->setText(i18n::text(QStringLiteral("chat.composerMedia.maxLength")));
  });
  sync();
  refreshEnvironment(true);
  async::runDetached(state_->start());
}

VoiceRecorderDialog::~VoiceRecorderDialog() { state_->close(); }

QString VoiceRecorderDialog::titleKey() const {
  return state_->dictate() ? QStringLiteral("chat.composerMedia.dictateTitle")
                           : QStringLiteral("chat.composerMedia.voiceTitle");
}

void VoiceRecorderDialog::environmentChanged() {
  KivoModal::environmentChanged();
  if (notice_) sync();
}

void VoiceRecorderDialog::sync() {
  ui::Notice::Params notice = notice_->params();
  if (notice.message != state_->error()) {
    notice.message = state_->error();
    notice_->setParams(notice);
  }
  const ui::Theme& t = theme();
  mic_->setColor(state_->recording() ? t.scheme.error : t.tokensOrDefault().mutedText);
  elapsed_->setText(voice_clip::elapsedText(state_->seconds()));
  hint_->setTextStyle(t.text.bodySmall, t.tokensOrDefault().mutedText);
  cancel_->setEnabled(state_->canCancel());
  finish_->setEnabled(state_->canFinish());
  if (params().busy != state_->finishing()) setBusy(state_->finishing());
}

}  // namespace kivo::features
