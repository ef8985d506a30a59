#include "ui/chat/emoji_picker_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>
#include <functional>

#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "ui/chat/emoji_grid.h"
#include "ui/kit/input.h"
#include "ui/kit/modal.h"
#include "ui/kit/notices.h"
#include "ui/kit/tokens.h"

namespace kivo::ui {

namespace emoji {

QString categoryLabel(const QString& slug, const Translations& translations) {
  const QString key = QStringLiteral("emoji.category.") + slug;
  if (translations.has(key)) return translations(key);
  QString label = slug;
  return label.replace(QLatin1Char('_'), QLatin1Char(' '));
}

QCoro::Task<std::optional<QString>> pickEmoji(QWidget* context, Session* session) {
  const QPointer<Session> s(session);
  const std::function<QWidget*()> build = [s]() -> QWidget* {
    auto* view = new EmojiPickerView(s);
    auto* cancel = new KitButton(QStringLiteral("common.cancel"), KitButton::Variant::Text);
    cancel->setObjectName(QStringLiteral("emoji-cancel"));
    KivoModal::Params frame;
    frame.title = i18n::text(QStringLiteral("chat.emoji"));
    // The frame's width holds the body's 16 pixel padding and its border.
    frame.width = kContentWidth + 2 * 16 + 2;
    frame.body = view;
    frame.actions = {cancel};
    auto* modal = new KivoModal(frame);
    modal->setObjectName(QStringLiteral("emoji-picker"));
    QObject::connect(cancel, &KitButton::clicked, view, [view] { modal::closeDialog(view); });
    TranslationsScope::watch(modal, [modal] {
      KivoModal::Params shown = modal->params();
      const QString title = i18n::text(QStringLiteral("chat.emoji"));
      if (shown.title == title) return;
      shown.title = title;
      modal->setParams(shown);
    });
    return modal;
  };
  auto shown = modal::showKivoDialog(context, build);
  const QVariant result = co_await std::move(shown);
  if (result.typeId() != QMetaType::QString || result.toString().isEmpty()) co_return std::nullopt;
  co_return result.toString();
}

}  // namespace emoji

EmojiCategoryButton::EmojiCategoryButton(QString slug, QString label, QWidget* parent)
    : KitControl(parent), slug_(std::move(slug)), label_(std::move(label)) {
  setObjectName(QStringLiteral("emoji-category-") + slug_);
  setAccessibleName(label_);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void EmojiCategoryButton::setLabel(const QString& label) {
  if (label_ == label) return;
  label_ = label;
  setAccessibleName(label_);
  updateGeometry();
  update();
}

void EmojiCategoryButton::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

QColor EmojiCategoryButton::fill() const {
  const Theme& t = theme();
  if (selected_) return withOpacity(t.scheme.primary, 0.09);
  if (hovered_) return t.tokensOrDefault().subtleFill;
  return Qt::transparent;
}

QSize EmojiCategoryButton::sizeHint() const {
  const QFontMetricsF metrics(Theme::font(13, 500));
  return QSize(int(std::ceil(metrics.horizontalAdvance(label_))) + 24, int(std::ceil(metrics.height())) + 14);
}

void EmojiCategoryButton::paintEvent(QPaintEvent*) {
  const Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(Qt::NoPen);
  p.setBrush(fill());
  p.drawRoundedRect(r, 8, 8);
  paintFocusRing(&p, r, 8);
  p.setFont(Theme::font(13, 500));
  p.setPen(selected_ ? t.scheme.primary : t.tokensOrDefault().mutedText);
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, label_);
}

EmojiPickerView::EmojiPickerView(Session* session, EmojiCatalogueSource* source, QWidget* parent)
    : KitWidget(parent), picker_(new EmojiPicker(session, source, this)), text_(new TextController(QString(), this)) {
  setObjectName(QStringLiteral("emoji-picker-content"));
  setFixedSize(emoji::kContentWidth, emoji::kContentHeight);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  KivoInput::Params field;
  field.controller = text_;
  field.hint = i18n::text(QStringLiteral("emoji.search"));
  field.showLabel = false;
  field.showCounter = false;
  field.prefixIcon = QStringLiteral("search");
  field.autofocus = true;
  field.capitalization = TextCapitalization::none;
  field.key = QStringLiteral("emoji-search");
  input_ = new KivoInput(field, this);
  column->addWidget(input_);
  connect(text_, &TextController::changed, this, [this] { picker_->setSearch(text_->text()); });

  Notice::Params notice;
  notice.tone = NoticeTone::warning;
  notice.onRetry = [this] { picker_->load(); };
  notice_ = new Notice(notice, this);
  notice_->setObjectName(QStringLiteral("emoji-error"));
  column->addWidget(notice_);

  row_ = new QScrollArea(this);
  row_->setObjectName(QStringLiteral("emoji-categories"));
  row_->setFrameShape(QFrame::NoFrame);
  row_->setWidgetResizable(true);
  row_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  row_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  row_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  rowContent_ = new QWidget(row_);
  auto* buttons = new QHBoxLayout(rowContent_);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(4);
  buttons->addStretch(1);
  row_->setWidget(rowContent_);
  row_->viewport()->setAutoFillBackground(false);
  rowContent_->setAutoFillBackground(false);
  // A wheel over the row scrolls it sideways.
  row_->viewport()->installEventFilter(this);
  column->addWidget(row_);

  grid_ = new EmojiGrid(this);
  column->addWidget(grid_, 1);
  connect(grid_, &EmojiGrid::chosen, this, [this](const QString& emoji) { picker_->choose(emoji); });
  connect(picker_, &EmojiPicker::changed, this, &EmojiPickerView::sync);
  connect(picker_, &EmojiPicker::chosen, this, [this](const QString& emoji) {
    Q_EMIT chosen(emoji);
    modal::closeDialog(this, emoji);
  });

  TranslationsScope::watch(this, [this] { retranslate(); });
  sync();
  refreshEnvironment(true);
  picker_->load();
}

EmojiPickerView::~EmojiPickerView() { picker_->dispose(); }

void EmojiPickerView::environmentChanged() {
  fitCategoryRow();
  update();
}

void EmojiPickerView::fitCategoryRow() {
  row_->setFixedHeight(buttons_.isEmpty() ? 0 : buttons_.constFirst()->sizeHint().height());
}

bool EmojiPickerView::eventFilter(QObject* watched, QEvent* event) {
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

void EmojiPickerView::showEvent(QShowEvent* event) {
  KitWidget::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  // After the frame: the navigator hands the focus to the dialog's first
  // child once the dialog is shown; the search takes it from there.
  const QPointer<EmojiPickerView> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (!self) return;
        if (QWidget* editor = self->input_->focus()) editor->setFocus(Qt::OtherFocusReason);
      },
      Qt::QueuedConnection);
}

void EmojiPickerView::retranslate() {
  KivoInput::Params field = input_->params();
  field.hint = i18n::text(QStringLiteral("emoji.search"));
  input_->setParams(field);
  const Translations& translations = TranslationsScope::of(this);
  for (EmojiCategoryButton* button : buttons_) button->setLabel(emoji::categoryLabel(button->slug(), translations));
  fitCategoryRow();
}

void EmojiPickerView::rebuildCategories() {
  const QStringList slugs = picker_->categorySlugs();
  if (slugs == builtSlugs_) return;
  builtSlugs_ = slugs;
  qDeleteAll(buttons_);
  buttons_.clear();
  auto* layout = static_cast<QHBoxLayout*>(rowContent_->layout());
  const Translations& translations = TranslationsScope::of(this);
  for (const QString& slug : slugs) {
    auto* button = new EmojiCategoryButton(slug, emoji::categoryLabel(slug, translations), rowContent_);
    connect(button, &EmojiCategoryButton::clicked, this, [this, slug] { picker_->selectCategory(slug); });
    layout->insertWidget(layout->count() - 1, button);
    // Buttons made after the row was first shown are not shown with it.
    button->show();
    buttons_.append(button);
  }
  fitCategoryRow();
}

void EmojiPickerView::sync() {
  const EmojiPickerState& state = picker_->state();
  Notice::Params notice = notice_->params();
  if (notice.message != state.error) {
    notice.message = state.error;
    notice_->setParams(notice);
  }
  rebuildCategories();
  for (EmojiCategoryButton* button : buttons_) button->setSelected(button->slug() == state.category);
  row_->setVisible(!picker_->searching());
  QList<EmojiCell> cells = picker_->entries();
  if (cells != shown_) {
    shown_ = cells;
    grid_->setCells(std::move(cells));
  }
}

}  // namespace kivo::ui
