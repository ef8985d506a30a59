#include "ui/root/downloads_tray.h"

#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/library/media_sources.h"
#include "core/reveal_io/reveal_io.h"
#include "core/transfers/bulk_download.h"
#include "core/transfers/downloads_controller.h"
#include "ui/kit/controls.h"
#include "ui/kit/divider.h"
#include "ui/kit/label.h"
#include "ui/media/file_icon.h"
#include "ui/theme/theme.h"

#include <QBoxLayout>
#include <QCborMap>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace kivo::ui {

namespace downloads_tray_detail {

constexpr int kRadius = 6;

QString trayKeyed(const QString& key, const QCborMap& arguments) {
  return i18n::text(Translations::keyed(key, arguments));
}

// A text button whose text lines up with the texts above it.
KitButton::Params trayButton(const QString& key) {
  KitButton::Params params;
  params.labelKey = key;
  params.link = true;
  return params;
}

QColor mutedColor(const Theme& t) {
  return t.scheme.onSurfaceVariant.isValid() ? t.scheme.onSurfaceVariant : t.scheme.onSurface;
}

}  // namespace downloads_tray_detail

DownloadsTrayBar::DownloadsTrayBar(QWidget* parent) : KitWidget(parent) {
  setObjectName(QStringLiteral("downloads-tray-bar"));
  setFixedHeight(3);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  refreshEnvironment(true);
}

void DownloadsTrayBar::setFraction(std::optional<double> fraction) {
  fraction_ = fraction;
  if (!fraction_ && !sweep_) {
    sweep_ = new QVariantAnimation(this);
    sweep_->setStartValue(0.0);
    sweep_->setEndValue(1.0);
    sweep_->setDuration(1400);
    sweep_->setLoopCount(-1);
    connect(sweep_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      phase_ = value.toDouble();
      update();
    });
    sweep_->start();
  } else if (fraction_ && sweep_) {
    delete sweep_;
    sweep_ = nullptr;
  }
  update();
}

void DownloadsTrayBar::paintEvent(QPaintEvent*) {
  const Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = rect();
  const qreal radius = box.height() / 2;
  QColor track = t.scheme.primary;
  track.setAlphaF(0.18);
  p.setPen(Qt::NoPen);
  p.setBrush(track);
  p.drawRoundedRect(box, radius, radius);
  p.setBrush(t.scheme.primary);
  if (fraction_) {
    p.drawRoundedRect(
        QRectF(box.left(), box.top(), box.width() * std::clamp(*fraction_, 0.0, 1.0), box.height()), radius,
        radius);
  } else {
    // A third of the track sliding across it.
    const qreal segment = box.width() / 3;
    const qreal left = -segment + phase_ * (box.width() + segment);
    p.setClipRect(box);
    p.drawRoundedRect(QRectF(left, box.top(), segment, box.height()), radius, radius);
  }
}

DownloadsTray::DownloadsTray(DownloadsController* controller, channel::Messenger* messenger, QWidget* parent,
                             Reveal reveal)
    : KitWidget(parent),
      controller_(controller ? controller : &DownloadsController::shared()),
      messenger_(messenger),
      reveal_(std::move(reveal)) {
  setObjectName(QStringLiteral("downloads-tray"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(1, 1, 1, 1);
  outer->setSpacing(0);

  header_ = new QWidget(this);
  auto* header = new QHBoxLayout(header_);
  header->setContentsMargins(12, 4, 4, 4);
  header->setSpacing(4);
  title_ = new Label(QString(), header_);
  title_->setObjectName(QStringLiteral("downloads-tray-title"));
  title_->setElideMode(Qt::ElideRight);
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  header->addWidget(title_, 1);
  clear_ = new KitIconButton(
      KitIconButton::Params{QStringLiteral("clear_all"), QStringLiteral("downloads.clear")}, header_);
  clear_->setObjectName(QStringLiteral("downloads-tray-clear"));
  connect(clear_, &QAbstractButton::clicked, this, [this] {
    if (controller_) controller_->clearAll();
  });
  header->addWidget(clear_);
  outer->addWidget(header_);

  divider_ = new KitDivider(0, 1.0, this);
  outer->addWidget(divider_);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("downloads-tray-list"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rowsHost_ = new QWidget(scroll_);
  rowsLayout_ = new QVBoxLayout(rowsHost_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  rowsLayout_->addStretch(1);
  scroll_->setWidget(rowsHost_);
  // The rows stand on the panel's own surface (setWidget turns filling on).
  rowsHost_->setAutoFillBackground(false);
  scroll_->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll_, 1);

  if (parent) parent->installEventFilter(this);
  rowsHost_->installEventFilter(this);
  if (controller_) connect(controller_, &DownloadsController::changed, this, &DownloadsTray::rebuild);
  TranslationsScope::watch(this, [this] { rebuild(); });
  rebuild();
  refreshEnvironment(true);
}

DownloadsTray::~DownloadsTray() = default;

QString DownloadsTray::statusText(const ManagedDownload& entry) {
  switch (entry.state()) {
    case DownloadState::running: {
      if (const std::shared_ptr<BulkStatus> batch = entry.batch()) {
        QCborMap arguments;
        arguments.insert(QStringLiteral("done"), QString::number(batch->done));
        arguments.insert(QStringLiteral("total"), QString::number(batch->total));
        arguments.insert(QStringLiteral("name"), batch->current);
        return downloads_tray_detail::trayKeyed(QStringLiteral("bulk.progress"), arguments);
      }
      if (entry.saving()) return i18n::text(QStringLiteral("media.chooseLocation"));
      return media_viewer::downloadProgressLabel(Translations::current(), entry.progress());
    }
    case DownloadState::saved:
      return i18n::text(QStringLiteral("media.saved"));
    case DownloadState::failed:
      return Translations::current().orRaw(entry.error());
    case DownloadState::cancelled:
      return i18n::text(QStringLiteral("media.downloadCancelled"));
  }
  return {};
}

QWidget* DownloadsTray::buildRow(ManagedDownload* entry) {
  const Theme& t = theme();
  const QColor muted = downloads_tray_detail::mutedColor(t);
  auto* row = new QWidget(rowsHost_);
  row->setObjectName(QStringLiteral("downloads-tray-entry"));
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(12, 8, 12, 8);
  column->setSpacing(4);

  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(8);
  auto* icon = new KivoFileIcon(KivoFileIcon::Params{entry->name(), entry->mimeType(), 16}, row);
  nameRow->addWidget(icon, 0, Qt::AlignTop);
  auto* name = new Label(entry->name(), row);
  name->setObjectName(QStringLiteral("downloads-tray-name"));
  name->setFont(Theme::font(12, QFont::Medium));
  name->setWordWrap(true);
  name->setMaxLines(2);
  nameRow->addWidget(name, 1);
  column->addLayout(nameRow);

  auto* account = new Label(entry->accountLabel(), row);
  account->setObjectName(QStringLiteral("downloads-tray-account"));
  account->setFont(Theme::font(11));
  account->setTextColor(muted);
  account->setElideMode(Qt::ElideRight);
  account->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  column->addWidget(account);

  const DownloadState state = entry->state();
  if (state == DownloadState::running) {
    auto* bar = new DownloadsTrayBar(row);
    bar->setFraction(entry->saving() ? std::optional<double>(1.0) : entry->progress().fraction());
    column->addWidget(bar);
  }

  auto* status = new Label(statusText(*entry), row);
  status->setObjectName(QStringLiteral("downloads-tray-status"));
  status->setFont(Theme::font(12));
  status->setTextColor(state == DownloadState::failed ? t.scheme.error : muted);
  status->setWordWrap(true);
  column->addWidget(status);

  if (const std::shared_ptr<BulkStatus> batch = entry->batch()) {
    for (const auto& [path, message] : batch->failures) {
      auto* failure = new Label(path + QStringLiteral(": ") + Translations::current().orRaw(message), row);
      failure->setObjectName(QStringLiteral("downloads-tray-failure"));
      failure->setFont(Theme::font(12));
      failure->setTextColor(t.scheme.error);
      failure->setWordWrap(true);
      column->addWidget(failure);
    }
  }

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  const QPointer<ManagedDownload> guarded(entry);
  if (state == DownloadState::running) {
    auto* cancel =
        new KitButton(downloads_tray_detail::trayButton(QStringLiteral("media.cancelDownload")), row);
    cancel->setObjectName(QStringLiteral("downloads-tray-cancel"));
    cancel->setEnabled(!entry->saving());
    connect(cancel, &QAbstractButton::clicked, this, [guarded] {
      if (guarded) guarded->cancel();
    });
    buttons->addWidget(cancel);
  } else if (state == DownloadState::failed) {
    auto* retry = new KitButton(downloads_tray_detail::trayButton(QStringLiteral("common.retry")), row);
    retry->setObjectName(QStringLiteral("downloads-tray-retry"));
    connect(retry, &QAbstractButton::clicked, this, [this, guarded] {
      if (guarded && controller_) controller_->retry(guarded);
    });
    buttons->addWidget(retry);
  } else if (state == DownloadState::saved && entry->savedPath()) {
    auto* reveal = new KitButton(downloads_tray_detail::trayButton(QStringLiteral("downloads.reveal")), row);
    reveal->setObjectName(QStringLiteral("downloads-tray-reveal"));
    const QString path = *entry->savedPath();
    connect(reveal, &QAbstractButton::clicked, this, [this, path] { revealPath(path); });
    buttons->addWidget(reveal);
  }
  if (buttons->count() > 0) {
    buttons->addStretch(1);
    column->addLayout(buttons);
  } else {
    delete buttons;
  }
  return row;
}

QCoro::Task<> DownloadsTray::revealPath(QString path) {
  const QPointer<DownloadsTray> self(this);
  try {
    if (reveal_) {
      Reveal reveal = reveal_;
      co_await reveal(path);
    } else {
      co_await reveal_io::revealInFolder(messenger_, path);
    }
  } catch (const std::exception& error) {
    if (self && self->isVisible()) theme::showError(self, error);
  }
}

void DownloadsTray::rebuild() {
  title_->setText(i18n::text(QStringLiteral("downloads.title")));
  title_->setFont(Theme::font(13, QFont::DemiBold));
  const int scrolled = scroll_->verticalScrollBar()->value();
  for (QWidget* row : std::as_const(rows_)) delete row;
  rows_.clear();
  // The dividers between entries are the layout's other items.
  while (rowsLayout_->count() > 1) {
    QLayoutItem* item = rowsLayout_->takeAt(0);
    delete item->widget();
    delete item;
  }
  const QList<ManagedDownload*> entries = controller_ ? controller_->entries() : QList<ManagedDownload*>();
  for (ManagedDownload* entry : entries) {
    if (!rows_.isEmpty()) {
      auto* divider = new KitDivider(0, 1.0, rowsHost_);
      rowsLayout_->insertWidget(rowsLayout_->count() - 1, divider);
      divider->show();
    }
    QWidget* row = buildRow(entry);
    rowsLayout_->insertWidget(rowsLayout_->count() - 1, row);
    // Shown now, not when the layout's queued show comes: the panel is
    // measured below and its buttons are pressable at once.
    row->show();
    rows_.append(row);
  }
  setVisible(!rows_.isEmpty());
  if (rows_.isEmpty()) return;
  place();
  scroll_->verticalScrollBar()->setValue(scrolled);
}

void DownloadsTray::place() {
  QWidget* host = parentWidget();
  if (!host || isHidden()) return;
  const int width = std::max(0, std::min(kMaxWidth, host->width() - 2 * kMargin));
  const int maxHeight = std::max(0, std::min(kMaxHeight, host->height() - 2 * kMargin));
  if (layout()) layout()->activate();
  const int inner = std::max(0, width - 2);
  const int rows =
      rowsHost_->hasHeightForWidth() ? rowsHost_->heightForWidth(inner) : rowsHost_->sizeHint().height();
  const int height = std::min(maxHeight, 2 + header_->sizeHint().height() + 1 + rows);
  setGeometry(host->width() - kMargin - width, host->height() - kMargin - height, width, height);
}

void DownloadsTray::paintEvent(QPaintEvent*) {
  const Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(box, downloads_tray_detail::kRadius, downloads_tray_detail::kRadius);
  // An elevated surface: the raised container colour and the outline.
  p.fillPath(path,
             t.scheme.surfaceContainerHigh.isValid() ? t.scheme.surfaceContainerHigh : t.scheme.surface);
  p.setPen(QPen(t.scheme.outline, 1));
  p.drawPath(path);
}

bool DownloadsTray::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == parentWidget() && event->type() == QEvent::Resize) ||
      (watched == rowsHost_ && event->type() == QEvent::LayoutRequest))
    place();
  return KitWidget::eventFilter(watched, event);
}

void DownloadsTray::environmentChanged() {
  rebuild();
  update();
}

}  // namespace kivo::ui
