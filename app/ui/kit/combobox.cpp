#include "ui/kit/combobox.h"

#include "core/api/error_text.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/field_label.h"
#include "ui/theme/icons.h"
#include "ui/kit/label.h"
#include "ui/kit/overlay_layer.h"
#include "ui/kit/popover_list.h"
#include "ui/kit/text_field.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>
#include <kivo/clock.h>

namespace kivo::ui {

namespace {

// Assistive technology reads the field as a combo box: the caption as its
// name, the error (else the hint) as its description, and whether the
// popover is expanded.
class ComboFieldAccessible : public QAccessibleWidget {
 public:
  explicit ComboFieldAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::ComboBox) {}
  KivoCombobox* combo() const { return static_cast<KivoComboField*>(widget())->owner(); }
  QString text(QAccessible::Text t) const override {
    const auto& p = combo()->params();
    switch (t) {
      case QAccessible::Name: return p.label;
      case QAccessible::Description: return p.error ? *p.error : p.hint.value_or(QString());
      case QAccessible::Value: return combo()->lineEdit()->text();
      default: return QAccessibleWidget::text(t);
    }
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = combo()->isOpen();
    s.collapsed = !combo()->isOpen();
    s.disabled = !combo()->isEnabledControl();
    s.focused = combo()->isFocused();
    return s;
  }
};

QAccessibleInterface* comboFieldAccessibleFactory(const QString& key, QObject* object) {
  if (key == QLatin1String(KivoComboField::staticMetaObject.className()) && object && object->isWidgetType())
    return new ComboFieldAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

// The chosen option's picture before the text: a 20 x 20 box centred in a
// box at least 32 wide.
class ComboPrefixView : public QWidget {
 public:
  ComboPrefixView(KivoCombobox* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setMinimumWidth(32);
    setFixedHeight(20);
  }
  QSize sizeHint() const override { return {32, 20}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const KivoVisual v = owner_->prefix();
    if (!v) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(owner_->theme().scheme.onSurface);
    p.setFont(Theme::font(13));
    v.paint(&p, QRectF((width() - 20) / 2.0, 0, 20, 20));
  }

 private:
  KivoCombobox* owner_;
};

}  // namespace

// ---- Field box ----

KivoComboField::KivoComboField(KivoCombobox* owner) : QWidget(owner), owner_(owner) {
  static const bool installed = [] {
    QAccessible::installFactory(comboFieldAccessibleFactory);
    return true;
  }();
  Q_UNUSED(installed);
  setCursor(Qt::IBeamCursor);
}

void KivoComboField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF b = QRectF(box());
  if (owner_->isFocused()) {
    // The halo: a 2 px spread around the box, no blur.
    QPainterPath halo;
    halo.addRoundedRect(b.adjusted(-kHalo, -kHalo, kHalo, kHalo), 6 + kHalo, 6 + kHalo);
    QPainterPath inner;
    inner.addRoundedRect(b, 6, 6);
    p.fillPath(halo.subtracted(inner), owner_->tokens().focusRing);
  }
  p.setPen(QPen(owner_->borderColour(), 1));
  p.setBrush(owner_->fillColour());
  p.drawRoundedRect(b.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

void KivoComboField::mousePressEvent(QMouseEvent* event) {
  // A press on the padding, the prefix or the chevron is a tap on the field.
  event->accept();
  if (event->button() == Qt::LeftButton) owner_->lineEdit()->setFocus(Qt::MouseFocusReason);
  if (event->button() == Qt::LeftButton) owner_->showPopover();
}

// ---- KivoCombobox ----

KivoCombobox::Placement KivoCombobox::placePopover(int fieldTop, int fieldHeight, int windowHeight, bool dropdown) {
  // The desktop has no on-screen keyboard or safe-area insets: the space is
  // what the window leaves above and below the field.
  const int below = windowHeight - fieldTop - fieldHeight - 8;
  const int above = fieldTop - 8;
  Placement out;
  out.upward = below < 180 && above > below;
  const int preferred = dropdown ? kPreferredDropdownHeight : kPreferredHeight;
  out.maxHeight = std::max(40, std::min(preferred, out.upward ? above : below));
  return out;
}

KivoCombobox::KivoCombobox(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  field_ = new KivoComboField(this);
  auto* row = new QHBoxLayout(field_);
  row->setContentsMargins(KivoComboField::kHalo + 8, KivoComboField::kHalo, KivoComboField::kHalo + 8,
                          KivoComboField::kHalo);
  row->setSpacing(0);
  prefix_ = new ComboPrefixView(this, field_);
  row->addWidget(prefix_, 0, Qt::AlignVCenter);
  edit_ = new KitTextField(field_);
  edit_->setFrame(false);
  edit_->setAutoFillBackground(false);
  edit_->setTextMargins(0, 0, 0, 0);
  showSelectedLabel();
  row->addWidget(edit_, 1, Qt::AlignVCenter);
  chevron_ = new IconView(QStringLiteral("expand_more"), 12, {}, field_);
  chevron_->setMinimumWidth(28);
  chevron_->setMaximumHeight(20);
  row->addWidget(chevron_, 0, Qt::AlignVCenter);
  column->addWidget(field_);
  message_ = new Label({}, this);
  message_->setWordWrap(true);
  message_->setContentsMargins(KivoComboField::kHalo, 4, KivoComboField::kHalo, 0);
  column->addWidget(message_);
  setFocusProxy(edit_);
  edit_->installEventFilter(this);
  connect(edit_, &QLineEdit::textEdited, this, &KivoCombobox::textEdited);
  connect(qApp, &QApplication::focusChanged, this, &KivoCombobox::syncFocus);
  refreshEnvironment(true);
  TranslationsScope::watch(this, [this] { refresh(); });
}

KivoCombobox::~KivoCombobox() {
  edit_->removeEventFilter(this);
  disconnect(edit_, nullptr, this, nullptr);
  disconnect(qApp, nullptr, this, nullptr);
  followField(false);
  if (popover_) {
    OverlayLayer::of(popover_)->remove(popover_);
    delete popover_.data();
  }
}

void KivoCombobox::setParams(Params next) {
  const bool changed = optionsDiffer(params_.options, next.options);
  params_ = std::move(next);
  if (!open_ && edit_->text() != params_.selectedLabel) showSelectedLabel();
  // New options (results of a search, a filtered list) put the first enabled
  // row under the keyboard, open or closed.
  if (changed) active_ = firstEnabled();
  if (!isEnabledControl() && open_) {
    QMetaObject::invokeMethod(this, [this] {
      if (open_ && !isEnabledControl()) closePopover();
    }, Qt::QueuedConnection);
  }
  refresh();
}

void KivoCombobox::showSelectedLabel() {
  edit_->setText(params_.selectedLabel);
  // A long label shows its start, not its end.
  edit_->setCursorPosition(0);
}

bool KivoCombobox::optionsDiffer(const KivoOptionList& a, const KivoOptionList& b) const {
  if (a.sameRowsAs(b)) return false;
  if (a.size() != b.size()) return true;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (a[i].disabled != b[i].disabled || a[i].value.isValid() != b[i].value.isValid() || a[i].value != b[i].value)
      return true;
  return false;
}

int KivoCombobox::firstEnabled() const {
  for (int i = 0; i < params_.options.size(); ++i)
    if (!params_.options[i].disabled) return i;
  return -1;
}

bool KivoCombobox::isFocused() const { return focused_; }

QColor KivoCombobox::fillColour() const {
  return isEnabledControl() ? theme().scheme.surface : tokens().subtleFill;
}

QColor KivoCombobox::borderColour() const {
  if (params_.error) return tokens().error;
  if (isFocused()) return theme().scheme.primary;
  return tokens().border;
}

KivoVisual KivoCombobox::prefix() const {
  if (open_ || params_.selectedLabel.isEmpty()) return {};
  if (params_.leading) return params_.leading;
  if (lastPicked_ && lastPicked_->label == params_.selectedLabel) return lastPicked_->leading;
  for (const KivoOption& o : params_.options)
    if (o.label == params_.selectedLabel) return o.leading;
  return {};
}

QString KivoCombobox::emptyText() const {
  if (params_.error) return *params_.error;
  return i18n::text(params_.loading ? QStringLiteral("common.state.searching") : QStringLiteral("common.state.no_matches"));
}

QSize KivoCombobox::sizeHint() const {
  // 200 wide unless the parent stretches it.
  QSize s = KitWidget::sizeHint();
  s.setWidth(200);
  return s;
}

void KivoCombobox::showPopover() {
  if (!isEnabledControl() || open_) return;
  open_ = true;
  edit_->setText(QString());
  active_ = -1;
  for (int i = 0; i < params_.options.size(); ++i) {
    const KivoOption& o = params_.options[i];
    if (!o.disabled && o.value.isValid() == params_.value.isValid() && o.value == params_.value) {
      active_ = i;
      break;
    }
  }
  if (active_ < 0 && !params_.dropdown) active_ = firstEnabled();
  ensurePopover();
  refresh();
  // After the frame, when the popover has its size.
  QMetaObject::invokeMethod(this, [this] {
    if (open_ && active_ >= 0) revealActive();
  }, Qt::QueuedConnection);
  QPointer<KivoCombobox> guard(this);
  if (auto fn = params_.onSearch) fn(QString());
  if (guard) refresh();
}

void KivoCombobox::closePopover(bool cancel) {
  if (!open_) return;
  if (popover_) OverlayLayer::of(this)->remove(popover_);
  followField(false);
  open_ = false;
  if (edit_->text() != params_.selectedLabel) showSelectedLabel();
  refresh();
  if (!cancel) return;
  if (auto fn = params_.onDismiss) fn();
}

void KivoCombobox::pick(const KivoOption& option) {
  if (option.disabled) return;
  const KivoOption chosen = option;  // the owner may replace the options below
  lastPicked_ = chosen;
  QPointer<KivoCombobox> guard(this);
  closePopover(false);
  if (!guard) return;
  if (auto fn = params_.onChanged) fn(chosen);
}

void KivoCombobox::moveActive(int start, int step) {
  for (int i = start; i >= 0 && i < params_.options.size(); i += step) {
    if (params_.options[i].disabled) continue;
    active_ = i;
    refresh();
    revealActive();
    return;
  }
}

void KivoCombobox::revealActive() {
  if (!popover_ || !open_ || !popover_->isVisible() || active_ < 0) return;
  popover_->settle();
  const int h = KivoPopoverList::rowHeight(desktopLayout());
  QScrollBar* bar = popover_->scrollBar();
  const int offset = bar->value();
  const int view = popover_->listView()->viewport()->height();
  const qint64 top = qint64(active_) * h;
  if (top < offset || top + h > offset + view) bar->setValue(int(std::clamp<qint64>(top, 0, bar->maximum())));
}

void KivoCombobox::ensurePopover() {
  if (!popover_) popover_ = new KivoPopoverList({});
  popover_->setObjectName(objectName().isEmpty() ? QString() : objectName() + QStringLiteral("-popover"));
  QPointer<KivoCombobox> self(this);
  OverlayLayer::EntryOptions entry;
  entry.opener = this;
  entry.tapGroup = {field_};
  entry.onTapOutside = [self] {
    if (!self) return;
    self->closePopover();
    if (self && self->isFocused()) self->edit_->clearFocus();
  };
  OverlayLayer::of(this)->insert(popover_, entry);
  followField(true);
}

void KivoCombobox::followField(bool follow) {
  for (const QPointer<QWidget>& w : followed_)
    if (w) w->removeEventFilter(this);
  followed_.clear();
  if (!follow) return;
  // The field's moves reach the popover through the field and its ancestors.
  for (QWidget* w = field_; w; w = w->parentWidget()) {
    w->installEventFilter(this);
    followed_.append(w);
    if (w->isWindow()) break;
  }
}

void KivoCombobox::placePopoverEntry() {
  if (!popover_ || !open_) return;
  QWidget* win = window();
  const QRect box = field_->box();
  popover_->setVisible(field_->isVisible());
  if (!field_->isVisible() || box.width() <= 0 || box.height() <= 0) {
    // Not laid out yet: an empty popover.
    popover_->setGeometry(QRect(popover_->pos(), QSize(0, 0)));
    return;
  }
  const QPoint at = field_->mapTo(win, box.topLeft());
  const Placement place = placePopover(at.y(), box.height(), win->height(), params_.dropdown);
  if (popover_->width() != box.width()) popover_->resize(box.width(), popover_->height());
  const int h = std::min(popover_->contentHeight(), place.maxHeight);
  const int y = place.upward ? at.y() - 4 - h : at.y() + box.height() + 4;
  popover_->setGeometry(at.x(), y, box.width(), h);
  popover_->raise();
  popover_->settle();
}

void KivoCombobox::refresh() {
  const bool enabled = isEnabledControl();
  const Theme& t = theme();
  // Caption.
  const QString captionKey = params_.label + (params_.required ? QStringLiteral("\x1f*") : QString());
  if (params_.label.isEmpty()) {
    delete caption_;
    caption_ = nullptr;
  } else if (!caption_ || caption_->property("_kivo_caption").toString() != captionKey) {
    delete caption_;
    caption_ = field_label::kivoFieldLabel(params_.label, params_.required, {}, nullptr, this);
    caption_->setProperty("_kivo_caption", captionKey);
    caption_->setAccessibleName(QString());  // the field carries it
    caption_->setContentsMargins(KivoComboField::kHalo, 0, KivoComboField::kHalo, 4);
    caption_->setFont(Theme::font(12, 500));
    caption_->setTextColor(t.scheme.onSurfaceVariant.isValid() ? t.scheme.onSurfaceVariant : t.scheme.onSurface);
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, caption_);
  }
  // Field.
  edit_->setEnabled(enabled);
  edit_->setReadOnly(!params_.searchable);
  const QString hintText = params_.hintText.value_or(QString());
  edit_->setPlaceholderText(open_ && params_.dropdown && !params_.selectedLabel.isEmpty() ? params_.selectedLabel
                                                                                          : hintText);
  edit_->setAccessibleName(params_.label);
  const QString description = params_.error ? *params_.error : params_.hint.value_or(QString());
  edit_->setAccessibleDescription(description);
  prefix_->setVisible(bool(prefix()));
  prefix_->update();
  chevron_->setVisible(params_.dropdown);
  field_->setMinimumHeight(minimumFieldHeight() + 2 * KivoComboField::kHalo);
  field_->update();
  // Error, else hint, under the field.
  const QString shown = params_.error ? *params_.error : params_.hint.value_or(QString());
  message_->setVisible(params_.error.has_value() || params_.hint.has_value());
  message_->setText(shown);
  message_->setTextColor(params_.error ? tokens().error : tokens().mutedText);
  if (params_.error && shown != shownMessage_ && QAccessible::isActive()) {
    // A live region: the error is announced when it appears or changes.
    QAccessibleEvent alert(message_, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
  }
  shownMessage_ = params_.error ? shown : QString();
  if (announcedOpen_ != open_) {
    announcedOpen_ = open_;
    if (QAccessible::isActive()) {
      QAccessible::State s;
      s.expanded = true;
      s.collapsed = true;
      QAccessibleStateChangeEvent ev(field_, s);
      QAccessible::updateAccessibility(&ev);
    }
  }
  // Popover.
  if (popover_) {
    KivoPopoverList::Params p;
    p.items = params_.options;
    p.activeIndex = active_;
    p.value = params_.value;
    p.onHover = [this](int index) {
      active_ = index;
      refresh();
    };
    p.onPick = [this](const KivoOption& option) { pick(option); };
    p.emptyText = emptyText();
    p.footer = params_.footer;
    p.onFooterTap = [this] {
      const auto footer = params_.footer;
      QPointer<KivoCombobox> guard(this);
      closePopover();
      if (guard && footer && footer->onTap) footer->onTap();
    };
    popover_->setParams(p);
    // Assistive technology names the list of options after the field.
    if (popover_->listView()->accessibleName() != params_.label) popover_->listView()->setAccessibleName(params_.label);
    placePopoverEntry();
  }
}

void KivoCombobox::environmentChanged() {
  const Theme& t = theme();
  edit_->setFont(Theme::font(13));
  QPalette pal = edit_->palette();
  const QColor variant = t.scheme.onSurfaceVariant.isValid() ? t.scheme.onSurfaceVariant : t.scheme.onSurface;
  pal.setColor(QPalette::Text, t.scheme.onSurface);
  pal.setColor(QPalette::Disabled, QPalette::Text, withOpacity(t.scheme.onSurface, 0.6));
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::PlaceholderText, variant);
  pal.setColor(QPalette::Disabled, QPalette::PlaceholderText, variant);
  pal.setColor(QPalette::Highlight, t.selectionColor);
  pal.setColor(QPalette::HighlightedText, t.scheme.onSurface);
  edit_->setPalette(pal);
  chevron_->setColor(tokens().mutedText);
  message_->setFont(Theme::font(11));
  if (caption_) {
    caption_->setFont(Theme::font(12, 500));
    caption_->setTextColor(variant);
  }
  refresh();
}

KivoCombobox::KeyAction KivoCombobox::keyAction(const QKeyEvent* event) const {
  if (!isEnabledControl()) return KeyAction::none;
  switch (event->key()) {
    case Qt::Key_Down: return open_ ? KeyAction::moveDown : KeyAction::open;
    case Qt::Key_Up: return open_ ? KeyAction::moveUp : KeyAction::open;
    case Qt::Key_Home: return open_ ? KeyAction::home : KeyAction::none;
    case Qt::Key_End: return open_ ? KeyAction::end : KeyAction::none;
    case Qt::Key_Escape: return open_ ? KeyAction::dismiss : KeyAction::none;
    case Qt::Key_Return:
    case Qt::Key_Enter: return open_ ? KeyAction::pickActive : KeyAction::open;
    case Qt::Key_Space:
      if (params_.searchable) return KeyAction::none;
      return open_ ? KeyAction::pickActive : KeyAction::open;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return KeyAction::closeAndPass;
    default: return KeyAction::none;
  }
}

bool KivoCombobox::keys(QKeyEvent* event) {
  const int last = int(params_.options.size()) - 1;
  switch (keyAction(event)) {
    case KeyAction::none: return false;
    case KeyAction::closeAndPass: closePopover(); return false;
    case KeyAction::open: showPopover(); return true;
    case KeyAction::moveDown: moveActive(active_ < 0 ? 0 : active_ + 1, +1); return true;
    case KeyAction::moveUp: moveActive(active_ < 0 ? last : active_ - 1, -1); return true;
    case KeyAction::home: moveActive(0, +1); return true;
    case KeyAction::end: moveActive(last, -1); return true;
    case KeyAction::dismiss: closePopover(); return true;
    case KeyAction::pickActive:
      if (active_ >= 0 && active_ <= last) pick(params_.options[active_]);
      return true;
  }
  return false;
}

void KivoCombobox::syncFocus() {
  // The field is focused while it is its window's focus widget: a context
  // menu or another window taking the keyboard for a while changes nothing,
  // and the field has it again when the menu closes or the window is active.
  const bool now = edit_->isEnabled() && edit_->window()->focusWidget() == edit_;
  if (now == focused_) {
    field_->update();
    return;
  }
  focused_ = now;
  focusChanged(now);
}

void KivoCombobox::focusChanged(bool focused) {
  if (focused) {
    edit_->selectAll();
    if (!params_.dropdown) showPopover();
  } else {
    closePopover();
  }
  refresh();
}

void KivoCombobox::textEdited(const QString& text) {
  if (!open_) {
    open_ = true;
    ensurePopover();
  }
  QPointer<KivoCombobox> guard(this);
  if (auto fn = params_.onSearch) fn(text);
  if (guard) refresh();
}

void KivoCombobox::tapField() {
  if (!isEnabledControl()) return;
  if (!edit_->hasFocus()) edit_->setFocus(Qt::MouseFocusReason);
  showPopover();
}

bool KivoCombobox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_) {
    switch (event->type()) {
      case QEvent::ShortcutOverride: {
        // Keys the control handles are not window shortcuts while it has focus.
        const KeyAction a = keyAction(static_cast<QKeyEvent*>(event));
        if (a != KeyAction::none && a != KeyAction::closeAndPass) {
          event->accept();
          return true;
        }
        break;
      }
      case QEvent::KeyPress:
        if (keys(static_cast<QKeyEvent*>(event))) return true;
        break;
      case QEvent::FocusIn:
      case QEvent::FocusOut: syncFocus(); break;
      case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) tapField();
        break;
      default: break;
    }
  }
  if (open_ && popover_) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        for (const QPointer<QWidget>& w : followed_)
          if (w == watched) {
            placePopoverEntry();
            break;
          }
        break;
      default: break;
    }
  }
  return KitWidget::eventFilter(watched, event);
}

// ---- KivoLookup ----

KivoLookup::KivoLookup(Params params, QWidget* parent, Clock* clock)
    : KitWidget(parent), params_(std::move(params)), clock_(clock ? clock : Clock::instance()) {
  timer_ = clock_->createTimer(this);
  timer_->setSingleShot(true);
  connect(timer_, &Timer::timeout, this, [this] {
    runSearch(this, params_.loadOptions, pendingQuery_, generation_);
  });
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  combo_ = new KivoCombobox({}, this);
  column->addWidget(combo_);
  setSizePolicy(combo_->sizePolicy());
  setFocusProxy(combo_);
  refreshEnvironment(true);
  TranslationsScope::watch(this, [this] { rebuild(); });
}

KivoLookup::~KivoLookup() {
  // A search still running can no longer touch this lookup.
  cancelPending();
}

void KivoLookup::setParams(Params params) {
  params_ = std::move(params);
  rebuild();
}

bool KivoLookup::searchPending() const { return timer_->isActive(); }

void KivoLookup::cancelPending() {
  timer_->stop();
  ++generation_;
}

void KivoLookup::search(const QString& query) {
  cancelPending();
  loading_ = true;
  searchError_.reset();
  options_.clear();
  rebuild();
  pendingQuery_ = query;
  timer_->start(query.isEmpty() ? std::chrono::milliseconds(0) : kDebounce);
}

QCoro::Task<void> KivoLookup::runSearch(QPointer<KivoLookup> self, LoadOptions load, QString query, quint64 ticket) {
  QList<KivoOption> result;
  std::optional<QString> failure;
  try {
    if (load) result = co_await load(query);
  } catch (const std::exception& e) {
    failure = api::errorText(e);
  } catch (...) {
    failure = api::errorText(std::current_exception());
  }
  // Only the newest search of a lookup still shown counts.
  if (!self || self->generation_ != ticket) co_return;
  self->loading_ = false;
  if (failure) {
    self->searchError_ = failure;
  } else {
    self->options_ = std::move(result);
  }
  self->rebuild();
}

void KivoLookup::rebuild() {
  KivoCombobox::Params p;
  p.label = params_.label;
  p.selectedLabel = params_.selectedLabel;
  p.hintText = params_.hintText;
  p.hint = params_.hint;
  // A failure is kept by its key and translated when shown.
  p.error = params_.error ? params_.error
                          : (searchError_ ? std::optional<QString>(i18n::text(*searchError_)) : std::nullopt);
  p.options = options_;
  p.loading = loading_;
  p.required = params_.required;
  p.searchable = true;
  p.dropdown = false;
  p.onSearch = [this](const QString& q) { search(q); };
  if (params_.onChanged) {
    p.onChanged = [this](const KivoOption& o) {
      if (auto fn = params_.onChanged) fn(o.value);
    };
  }
  p.onDismiss = [this] { cancelPending(); };
  combo_->setParams(std::move(p));
}

}  // namespace kivo::ui
