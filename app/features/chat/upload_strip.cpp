#include "features/chat/upload_strip.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QMetaObject>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <memory>

#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/chat/composer_state.h"
#include "core/i18n/text.h"
#include "core/transfers/upload_queue.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/notices.h"
#include "ui/media/file_icon.h"
#include "ui/media/upload_progress.h"

namespace kivo::features {

namespace upload_strip_detail {

const QString kRowKey = QStringLiteral("composer-attachments");
const QString kTranscriptionKey = QStringLiteral("composer-transcription");
const QString kPausing = QStringLiteral("uploads.status.pausing");
constexpr int kBarThickness = 6;

// A vertical wheel turn scrolls the row sideways.
class SidewaysWheel : public QObject {
 public:
  explicit SidewaysWheel(QScrollArea* area) : QObject(area), area_(area) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return false;
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint delta = wheel->angleDelta();
    if (delta.y() == 0 || delta.x() != 0) return false;
    QScrollBar* bar = area_->horizontalScrollBar();
    bar->setValue(bar->value() - delta.y() / 2);
    return true;
  }

 private:
  QScrollArea* area_;
};

UploadQueue::Job findJob(const QPointer<UploadQueue>& queue, const QString& id) {
  if (!queue) return {};
  for (const UploadQueue::Job& job : queue->jobs())
    if (job->id == id) return job;
  return {};
}

// One finished attachment: a file icon, its name and a remove button.
class AttachmentCard : public ui::KitWidget {
 public:
  // Drawn as the pills beside it: rounded ends and small type when compact.
  AttachmentCard(const QCborMap& attachment, std::function<void(const QCborMap&)> onRemove, int height, bool compact,
                 QWidget* parent)
      : ui::KitWidget(parent), compact_(compact) {
    const QString name = JsonValues::text(attachment, QStringLiteral("original_name"));
    const QString label = name.isEmpty() ? i18n::text(QStringLiteral("social.attachment")) : name;
    setObjectName(QStringLiteral("composer-attachment:") + JsonValues::text(attachment, QStringLiteral("path")));
    setFixedHeight(height);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 4, 4);
    row->setSpacing(8);
    icon_ = new ui::KivoFileIcon({label, QString(), compact ? 16.0 : 20.0}, this);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    name_ = new ui::Label(label, this);
    name_->setObjectName(QStringLiteral("composer-attachment-name"));
    name_->setElideMode(Qt::ElideRight);
    name_->setToolTip(label);
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(name_, 1, Qt::AlignVCenter);
    remove_ = new ui::KitIconButton({QStringLiteral("close"), QStringLiteral("social.removeAttachment"), {}, 16}, this);
    remove_->setObjectName(QStringLiteral("composer-attachment-remove"));
    remove_->setFixedSize(UploadStrip::kButtonSize, UploadStrip::kButtonSize);
    remove_->setEnabled(bool(onRemove));
    row->addWidget(remove_, 0, Qt::AlignVCenter);
    QObject::connect(remove_, &QAbstractButton::clicked, this, [onRemove, attachment] {
      if (onRemove) onRemove(attachment);
    });
    refreshEnvironment(true);
  }

 protected:
  void environmentChanged() override {
    name_->setTextStyle(compact_ ? ui::TextStyle{12, 400, 0, {}} : ui::TextStyle{13, 500, 0, {}},
                        theme().scheme.onSurface);
    update();
  }
  void paintEvent(QPaintEvent*) override {
    const ui::ColorScheme& scheme = theme().scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(scheme.outlineVariant, 1));
    p.setBrush(scheme.surface);
    const qreal radius = compact_ ? 20 : 8;
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  }

 private:
  bool compact_;
  ui::KivoFileIcon* icon_ = nullptr;
  ui::Label* name_ = nullptr;
  ui::KitIconButton* remove_ = nullptr;
};

}  // namespace upload_strip_detail

struct UploadStrip::JobItem {
  ui::KivoUploadPill* pill = nullptr;
  ui::KitIconButton* toggle = nullptr;
  ui::KitIconButton* remove = nullptr;
};

// An item no longer shown goes after the current event: its own button may
// be the one whose click led here (a removed attachment rebuilds the
// composer, and with it this strip).
void UploadStrip::retire(QWidget* item) {
  if (!item) return;
  item->hide();
  item->setObjectName(QString());
  item->deleteLater();
}

UploadStrip::Params UploadStrip::paramsOf(ComposerState& composer) {
  Params p;
  p.queue = composer.uploads();
  p.conversationId = composer.inputs().conversationId;
  p.parentId = composer.inputs().parentId;
  p.attachments = composer.attachments();
  if (!composer.busy()) {
    QPointer<ComposerState> guard(&composer);
    p.onRemove = [guard](const QCborMap& attachment) {
      if (guard) guard->removeAttachment(attachment);
    };
  }
  p.uploadProgress = composer.uploadProgress();
  return p;
}

UploadStrip::UploadStrip(Params params, QWidget* parent) : ui::KitWidget(parent) {
  setObjectName(QStringLiteral("upload-strip"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  notice_ = new ui::Notice({}, this);
  notice_->setObjectName(QStringLiteral("composer-upload-notice"));
  notice_->hide();
  column->addWidget(notice_);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(upload_strip_detail::kRowKey);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(false);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->viewport()->installEventFilter(new upload_strip_detail::SidewaysWheel(scroll_));
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("composer-attachments-items"));
  content_->setAutoFillBackground(false);
  items_ = new QHBoxLayout(content_);
  items_->setContentsMargins(0, 0, 0, 0);
  items_->setSpacing(kItemGap);
  items_->setSizeConstraint(QLayout::SetFixedSize);
  scroll_->setWidget(content_);
  scroll_->hide();
  column->addWidget(scroll_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  setParams(std::move(params));
  refreshEnvironment(true);
}

UploadStrip::~UploadStrip() {
  disconnect(queueConnection_);
  qDeleteAll(jobs_);
}

void UploadStrip::setParams(Params params) {
  if (params.queue != queue_) {
    disconnect(queueConnection_);
    queue_ = params.queue;
    if (queue_) queueConnection_ = connect(queue_, &UploadQueue::changed, this, &UploadStrip::rebuild);
  }
  params_ = std::move(params);
  rebuild();
}

bool UploadStrip::compactPills() const { return params_.compact.value_or(desktopLayout()); }

int UploadStrip::rowHeight() const {
  return std::max(ui::KivoUploadPill::height(this, false), kButtonSize + 10);
}

int UploadStrip::itemWidth() const {
  // The row spans the strip: its width is known before the scroll area's
  // viewport has followed a resize.
  return std::clamp(contentsRect().width(), 1, kMaxItemWidth);
}

UploadStrip::JobItem& UploadStrip::jobItem(const QString& id) {
  if (JobItem* existing = jobs_.value(id)) return *existing;
  auto* item = new JobItem;
  const QPointer<UploadQueue> queue(queue_);
  item->toggle = new ui::KitIconButton({});
  item->toggle->setObjectName(QStringLiteral("upload-toggle"));
  item->toggle->setFixedSize(kButtonSize, kButtonSize);
  connect(item->toggle, &QAbstractButton::clicked, this, [queue, id] {
    const UploadQueue::Job job = upload_strip_detail::findJob(queue, id);
    if (!job) return;
    // The same rule as the button's look: a paused or failed job resumes.
    if (job->paused || !job->error.isEmpty())
      async::runDetached(queue->resume(job));
    else
      async::runDetached(queue->pause(job));
  });
  item->remove = new ui::KitIconButton({QStringLiteral("close"), QStringLiteral("uploads.remove"), {}, 16});
  item->remove->setObjectName(QStringLiteral("upload-remove"));
  item->remove->setFixedSize(kButtonSize, kButtonSize);
  connect(item->remove, &QAbstractButton::clicked, this, [this, queue, id] {
    const UploadQueue::Job job = upload_strip_detail::findJob(queue, id);
    if (!job) return;
    // The queue lists it no more from here on, but tells only once the
    // list is stored: the pill goes now, the row follows on the next turn.
    async::runDetached(queue->remove(job));
    if (JobItem* shown = jobs_.value(id)) shown->pill->hide();
    QMetaObject::invokeMethod(this, &UploadStrip::rebuild, Qt::QueuedConnection);
  });
  ui::KivoUploadPill::Params pill;
  pill.key = QStringLiteral("upload:") + id;
  pill.compact = compactPills();
  pill.actions = {item->toggle, item->remove};
  item->pill = new ui::KivoUploadPill(pill, content_);
  jobs_.insert(id, item);
  return *item;
}

void UploadStrip::rebuild() {
  // Take every item out of the row; those still wanted go back in order.
  while (items_->count() > 0) delete items_->takeAt(0);
  const bool compact = compactPills();
  int count = 0;

  if (params_.uploadProgress) {
    ui::KivoUploadPill::Params pill;
    pill.progress = *params_.uploadProgress;
    pill.compact = compact;
    pill.status = params_.uploadProgress->processingLabel;
    pill.key = upload_strip_detail::kTranscriptionKey;
    if (progressPill_)
      progressPill_->setParams(pill);
    else
      progressPill_ = new ui::KivoUploadPill(pill, content_);
    items_->addWidget(progressPill_, 0, Qt::AlignVCenter);
    progressPill_->show();
    ++count;
  } else if (progressPill_) {
    retire(progressPill_);
    progressPill_ = nullptr;
  }

  QSet<QString> present;
  const QList<UploadQueue::Job> jobs =
      queue_ ? queue_->forChat(params_.conversationId, params_.parentId) : QList<UploadQueue::Job>();
  for (const UploadQueue::Job& job : jobs) {
    present.insert(job->id);
    JobItem& item = jobItem(job->id);
    const bool pausing = job->running && job->paused;
    const bool resumes = !pausing && (job->paused || !job->error.isEmpty());
    ui::KitIconButton::Params toggle;
    toggle.iconSize = 16;
    toggle.icon = resumes ? QStringLiteral("play_arrow") : QStringLiteral("pause");
    toggle.tooltipKey = pausing ? upload_strip_detail::kPausing
                                : (resumes ? QStringLiteral("uploads.resume") : QStringLiteral("uploads.pause"));
    item.toggle->setParams(toggle);
    item.toggle->setEnabled(!pausing && job->phase != UploadPhase::processing);
    ui::KivoUploadPill::Params pill = item.pill->params();
    pill.progress = *job;
    pill.compact = compact;
    pill.status = pausing ? std::optional<QString>(upload_strip_detail::kPausing) : std::nullopt;
    item.pill->setParams(pill);
    items_->addWidget(item.pill, 0, Qt::AlignVCenter);
    item.pill->show();
    ++count;
  }
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    if (present.contains(it.key())) {
      ++it;
      continue;
    }
    retire(it.value()->pill);  // its buttons with it
    delete it.value();
    it = jobs_.erase(it);
  }

  // Cards are cheap: made again from the draft's list.
  for (QWidget* card : std::as_const(cards_)) retire(card);
  cards_.clear();
  const int cardHeight = ui::KivoUploadPill::height(this, compact);
  for (const QCborMap& attachment : std::as_const(params_.attachments)) {
    auto* card = new upload_strip_detail::AttachmentCard(attachment, params_.onRemove, cardHeight, compact, content_);
    cards_.append(card);
    items_->addWidget(card, 0, Qt::AlignVCenter);
    card->show();
    ++count;
  }

  itemCount_ = count;
  const QString notice = queue_ ? queue_->notice() : QString();
  notice_->setParams({notice, ui::NoticeTone::warning});
  notice_->setVisible(!notice.isEmpty());
  scroll_->setVisible(count > 0);
  placeItems();
  updateGeometry();
}

void UploadStrip::placeItems() {
  const int width = itemWidth();
  for (int i = 0; i < items_->count(); ++i)
    if (QWidget* w = items_->itemAt(i)->widget()) w->setFixedWidth(width);
  // The thin scroll bar, when the items overflow, takes the row's bottom.
  const int height = rowHeight();
  scroll_->setFixedHeight(height);
  const bool overflow = items_->count() * (width + kItemGap) - kItemGap > contentsRect().width();
  content_->setFixedHeight(height - (overflow ? upload_strip_detail::kBarThickness + 2 : 0));
  content_->adjustSize();
}

void UploadStrip::environmentChanged() {
  const ui::ColorScheme& scheme = theme().scheme;
  scroll_->horizontalScrollBar()->setStyleSheet(
      QStringLiteral("QScrollBar:horizontal { height: %1px; background: transparent; margin: 0; border: none; }"
                     "QScrollBar::handle:horizontal { background: %2; border-radius: %3px; min-width: 24px; }"
                     "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
                     "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
          .arg(upload_strip_detail::kBarThickness)
          .arg(scheme.outlineVariant.name())
          .arg(upload_strip_detail::kBarThickness / 2));
  rebuild();
  ui::KitWidget::environmentChanged();
}

void UploadStrip::resizeEvent(QResizeEvent* event) {
  ui::KitWidget::resizeEvent(event);
  if (event->size().width() != event->oldSize().width()) placeItems();
}

}  // namespace kivo::features
