#include "features/chat/sticker_picker.h"

#include <QCborValue>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <functional>

#include "core/api/api_client.h"
#include "core/api/api_transfers.h"
#include "core/async/detached_task.h"
#include "core/chat/stickers.h"
#include "core/i18n/text.h"
#include "core/i18n/translations_scope.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "ui/kit/app_navigation.h"
#include "ui/kit/controls.h"
#include "ui/kit/input.h"
#include "ui/kit/loading.h"
#include "ui/kit/modal.h"
#include "ui/kit/notices.h"
#include "ui/kit/tokens.h"
#include "ui/media/sized_image.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

namespace kivo::features {

namespace composer_media {

QCoro::Task<std::optional<QCborMap>> pickSticker(QWidget* context, Session* session) {
  const QPointer<Session> s(session);
  const std::function<QWidget*()> build = [s]() -> QWidget* {
    auto* view = new StickerPicker(s);
    auto* close = new ui::KitButton(QStringLiteral("common.close"), ui::KitButton::Variant::Text);
    close->setObjectName(QStringLiteral("stickers-close"));
    ui::KivoModal::Params frame;
    frame.title = i18n::text(QStringLiteral("chat.stickers"));
    // The frame's width holds the body's 16 pixel padding and its border.
    frame.width = sticker_picker::kContentWidth + 2 * 16 + 2;
    frame.body = view;
    frame.actions = {close};
    auto* modal = new ui::KivoModal(frame);
    modal->setObjectName(QStringLiteral("sticker-picker"));
    QObject::connect(close, &ui::KitButton::clicked, view, [view] { ui::modal::closeDialog(view); });
    TranslationsScope::watch(modal, [modal] {
      ui::KivoModal::Params shown = modal->params();
      const QString title = i18n::text(QStringLiteral("chat.stickers"));
      if (shown.title == title) return;
      shown.title = title;
      modal->setParams(shown);
    });
    return modal;
  };
  auto shown = ui::modal::showKivoDialog(context, build);
  const QVariant result = co_await std::move(shown);
  if (!result.canConvert<QCborMap>()) co_return std::nullopt;
  const QCborMap sticker = result.value<QCborMap>();
  if (sticker.isEmpty()) co_return std::nullopt;
  co_return sticker;
}

}  // namespace composer_media

namespace sticker_picker {

int columnsFor(int width) { return std::max(1, (std::max(0, width) + kMaxTile - 1) / kMaxTile); }

QString chipLabel(const QString& chip) {
  if (chip == chat::stickers::allCategory()) return i18n::text(QStringLiteral("chat.composerMedia.allStickers"));
  if (chip == chat::stickers::recentCategory()) return i18n::text(QStringLiteral("chat.recentStickers"));
  return chip;
}

}  // namespace sticker_picker

namespace {

QString stickerText(const QCborMap& sticker, const QString& key) {
  const QCborValue value = sticker.value(key);
  return value.isString() ? value.toString() : QString();
}

qint64 stickerRecordId(const QCborMap& sticker) {
  const QCborValue value = sticker.value(QStringLiteral("id"));
  if (value.isInteger()) return value.toInteger();
  if (value.isDouble()) return qint64(value.toDouble());
  return 0;
}

}  // namespace

// ---- Grid ---------------------------------------------------------------

void StickerGridModel::setStickers(QList<QCborMap> stickers, QString workspace) {
  beginResetModel();
  stickers_ = std::move(stickers);
  urls_.clear();
  urls_.reserve(stickers_.size());
  for (const QCborMap& sticker : std::as_const(stickers_)) {
    const std::optional<QUrl> url = api::attachmentUri(stickerText(sticker, QStringLiteral("url")), workspace);
    urls_.append(url ? url->toString() : QString());
  }
  endResetModel();
}

QString StickerGridModel::imageUrl(int entry) const {
  return entry >= 0 && entry < urls_.size() ? urls_.at(entry) : QString();
}

QVariant StickerGridModel::data(const QModelIndex& index, int role) const {
  const int entry = entryAt(index);
  if (entry < 0) return {};
  switch (role) {
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
    case Qt::DisplayRole:
      return stickerText(stickers_.at(entry), QStringLiteral("name"));
    case Qt::UserRole:
      return stickerRecordId(stickers_.at(entry));
    default:
      return {};
  }
}

StickerGridDelegate::StickerGridDelegate(StickerGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

void StickerGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int entry = grid_->gridModel()->entryAt(index);
  if (entry < 0) return;
  const ui::Theme& t = ui::Theme::of(grid_);
  const ui::KivoTokens& k = t.tokensOrDefault();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QRectF cell = QRectF(option.rect).adjusted(3, 3, -3, -3);
  const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
  const bool current = option.state.testFlag(QStyle::State_HasFocus);
  if (hovered || current) {
    painter->setPen(current ? QPen(k.focusRing, 1.5) : Qt::NoPen);
    painter->setBrush(k.subtleFill);
    painter->drawRoundedRect(cell, 8, 8);
  }
  const QRectF box = cell.adjusted(4, 4, -4, -4);
  const QString url = grid_->gridModel()->imageUrl(entry);
  ui::SizedImageState state;
  if (!url.isEmpty()) {
    ui::SizedImageRequest request;
    request.url = url;
    request.logical = box.size();
    request.devicePixelRatio = painter->device()->devicePixelRatioF();
    request.fit = ui::BoxFit::cover;
    state = grid_->loader()->picture(request);
  }
  if (state.ready()) {
    QPainterPath clip;
    clip.addRoundedRect(box, 6, 6);
    painter->setClipPath(clip);
    ui::sized_image::paintFitted(painter, box, state.image, ui::BoxFit::cover);
  } else if (url.isEmpty() || state.failed()) {
    // No usable address, or a picture that failed: the placeholder.
    ui::icons::paint(painter, box, QStringLiteral("image"), std::min<qreal>(32, box.height() * 0.5), k.mutedText);
  }
  painter->restore();
}

StickerGrid::StickerGrid(QWidget* parent)
    : QTableView(parent), model_(new StickerGridModel(this)), loader_(nullptr) {
  setObjectName(QStringLiteral("sticker-grid"));
  setModel(model_);
  setItemDelegate(new StickerGridDelegate(this));
  loader_ = new ui::SizedImageLoader(viewport(), 48);
  ui::setUpEntryGrid(this);
  connect(this, &QAbstractItemView::clicked, this, &StickerGrid::choose);
}

void StickerGrid::setStickers(QList<QCborMap> stickers, QString workspace) {
  model_->setStickers(std::move(stickers), std::move(workspace));
  relayout();
  verticalScrollBar()->setValue(0);
}

int StickerGrid::cellSize() const { return verticalHeader()->defaultSectionSize(); }

QRect StickerGrid::entryRect(int entry) const { return visualRect(model_->indexOfEntry(entry)); }

void StickerGrid::updateGeometries() {
  relayout();
  QTableView::updateGeometries();
}

void StickerGrid::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    if (model_->entryAt(currentIndex()) >= 0) {
      choose(currentIndex());
      return;
    }
  }
  QTableView::keyPressEvent(event);
}

void StickerGrid::relayout() {
  const int width = viewport()->width();
  model_->setColumns(sticker_picker::columnsFor(width));
  // Lines as high as a tile is wide, so every tile stays square.
  const int side = std::max(1, width / model_->columns());
  if (verticalHeader()->defaultSectionSize() != side) verticalHeader()->setDefaultSectionSize(side);
}

void StickerGrid::choose(const QModelIndex& index) {
  const int entry = model_->entryAt(index);
  if (entry >= 0) Q_EMIT chosen(stickerRecordId(model_->stickers().at(entry)));
}

// ---- Picker -------------------------------------------------------------

StickerPicker::StickerPicker(Session* session, QWidget* parent)
    : KitWidget(parent),
      session_(session),
      state_(new StickerPickerState(session, this)),
      text_(new ui::TextController(QString(), this)) {
  setObjectName(QStringLiteral("sticker-picker-content"));
  setFixedSize(sticker_picker::kContentWidth, sticker_picker::kContentHeight);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  ui::KivoInput::Params field;
  field.controller = text_;
  field.hint = i18n::text(QStringLiteral("chat.composerMedia.searchStickers"));
  field.showLabel = false;
  field.showCounter = false;
  field.prefixIcon = QStringLiteral("search");
  field.autofocus = true;
  field.capitalization = ui::TextCapitalization::none;
  field.key = QStringLiteral("sticker-search");
  input_ = new ui::KivoInput(field, this);
  column->addWidget(input_);
  connect(text_, &ui::TextController::changed, this, [this] { state_->setQuery(text_->text()); });

  row_ = new QScrollArea(this);
  row_->setObjectName(QStringLiteral("sticker-categories"));
  row_->setFrameShape(QFrame::NoFrame);
  row_->setWidgetResizable(true);
  row_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  row_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  row_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  rowContent_ = new QWidget(row_);
  auto* chips = new QHBoxLayout(rowContent_);
  chips->setContentsMargins(0, 0, 0, 0);
  chips->setSpacing(6);
  chips->addStretch(1);
  row_->setWidget(rowContent_);
  row_->viewport()->setAutoFillBackground(false);
  rowContent_->setAutoFillBackground(false);
  // A wheel over the row scrolls it sideways.
  row_->viewport()->installEventFilter(this);
  column->addWidget(row_);

  ui::Notice::Params notice;
  notice.tone = ui::NoticeTone::warning;
  notice_ = new ui::Notice(notice, this);
  notice_->setObjectName(QStringLiteral("sticker-error"));
  column->addWidget(notice_);

  body_ = new QStackedWidget(this);
  loading_ = new ui::KivoPageLoading(body_, session ? session->clock() : nullptr);
  loading_->setObjectName(QStringLiteral("sticker-loading"));
  grid_ = new StickerGrid(body_);
  ui::EmptyState::Params empty;
  empty.title = i18n::text(QStringLiteral("chat.composerMedia.noStickers"));
  empty.message = i18n::text(QStringLiteral("chat.composerMedia.noStickersHint"));
  empty.icon = QStringLiteral("image");
  empty_ = new ui::EmptyState(empty, body_);
  empty_->setObjectName(QStringLiteral("sticker-empty"));
  body_->addWidget(loading_);
  body_->addWidget(grid_);
  body_->addWidget(empty_);
  column->addWidget(body_, 1);

  connect(grid_, &StickerGrid::chosen, this, [this](qint64 id) {
    const std::optional<QCborMap> sticker = state_->choose(id);
    if (!sticker) return;
    Q_EMIT chosen(*sticker);
    ui::modal::closeDialog(this, QVariant::fromValue(*sticker));
  });
  connect(state_, &StickerPickerState::changed, this, &StickerPicker::sync);
  TranslationsScope::watch(this, [this] { retranslate(); });
  sync();
  refreshEnvironment(true);
  async::runDetached(state_->loadRecents());
}

StickerPicker::~StickerPicker() { state_->dispose(); }

QWidget* StickerPicker::shownBody() const { return body_->currentWidget(); }

void StickerPicker::environmentChanged() {
  row_->setFixedHeight(chips_.isEmpty() ? 0 : chips_.constFirst()->sizeHint().height());
  update();
}

bool StickerPicker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == row_->viewport() && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint delta = wheel->angleDelta();
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    QScrollBar* bar = row_->horizontalScrollBar();
    bar->setValue(bar->value() - step / 2);
    return true;
  }
  return KitWidget::eventFilter(watched, event);
}

void StickerPicker::showEvent(QShowEvent* event) {
  KitWidget::showEvent(event);
  for (const auto& c : scopeConnections_) disconnect(c);
  scopeConnections_ = ui::app_navigation::watchPageVisibility(this, this, [this] { readVisibility(); });
  readVisibility();
  if (shownOnce_) return;
  shownOnce_ = true;
  // After the frame: the navigator gives the dialog the focus once shown.
  const QPointer<StickerPicker> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (!self) return;
        if (QWidget* editor = self->input_->focus()) editor->setFocus(Qt::OtherFocusReason);
      },
      Qt::QueuedConnection);
}

void StickerPicker::hideEvent(QHideEvent* event) {
  KitWidget::hideEvent(event);
  readVisibility();
}

void StickerPicker::readVisibility() {
  // The list polls only while the page under the dialog is seen.
  if (Resource* resource = state_->resource()) resource->setVisible(ui::app_navigation::appPageVisible(this));
}

void StickerPicker::retranslate() {
  ui::KivoInput::Params field = input_->params();
  field.hint = i18n::text(QStringLiteral("chat.composerMedia.searchStickers"));
  input_->setParams(field);
  ui::EmptyState::Params empty = empty_->params();
  empty.title = i18n::text(QStringLiteral("chat.composerMedia.noStickers"));
  empty.message = i18n::text(QStringLiteral("chat.composerMedia.noStickersHint"));
  empty_->setParams(empty);
  builtChips_.clear();
  rebuildChips();
}

void StickerPicker::rebuildChips() {
  const QStringList chips = state_->chips();
  if (chips != builtChips_) {
    builtChips_ = chips;
    qDeleteAll(chips_);
    chips_.clear();
    auto* layout = static_cast<QHBoxLayout*>(rowContent_->layout());
    for (const QString& chip : chips) {
      auto* button = new ui::KitChip({sticker_picker::chipLabel(chip), false, {}}, rowContent_);
      button->setObjectName(QStringLiteral("sticker-chip-") + chip);
      button->setProperty("kivoStickerChip", chip);
      connect(button, &ui::KitChip::clicked, this, [this, chip] {
        state_->setCategory(chip);
        // A second press on the chosen chip keeps it chosen.
        sync();
      });
      layout->insertWidget(layout->count() - 1, button);
      button->show();
      chips_.append(button);
    }
    row_->setFixedHeight(chips_.isEmpty() ? 0 : chips_.constFirst()->sizeHint().height());
  }
  for (ui::KitChip* chip : std::as_const(chips_)) {
    const bool selected = chip->property("kivoStickerChip").toString() == state_->category();
    if (chip->params().selected != selected || chip->isChecked() != selected) {
      ui::KitChip::Params params = chip->params();
      params.selected = selected;
      chip->setParams(params);
      chip->setChecked(selected);
    }
  }
}

void StickerPicker::sync() {
  ui::Notice::Params notice = notice_->params();
  const QString error = state_->error();
  if (notice.message != error) {
    notice.message = error;
    notice_->setParams(notice);
  }
  rebuildChips();
  QWidget* body = nullptr;
  if (state_->firstLoad()) {
    body = loading_;
  } else {
    const QList<QCborMap> shown = state_->shown();
    if (shown != shownStickers_ || grid_->gridModel()->stickers() != shown) {
      shownStickers_ = shown;
      const QString workspace = session_ && session_->client() ? session_->client()->workspace() : QString();
      grid_->setStickers(shown, workspace);
    }
    body = shown.isEmpty() ? static_cast<QWidget*>(empty_) : static_cast<QWidget*>(grid_);
  }
  if (body_->currentWidget() != body) body_->setCurrentWidget(body);
}

}  // namespace kivo::features
