#include "ui/kit/input.h"

#include "ui/kit/clock_animation.h"
#include "ui/kit/field_label.h"
#include "ui/theme/icons.h"
#include "ui/kit/label.h"
#include "ui/kit/text_field.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kivo::ui {

namespace {

// The focus ring's width. It is drawn just inside the border: a widget
// cannot paint outside itself, and room kept around the frame for it would
// set the border in from the label and the controls above and below.
constexpr int kRing = 2;

// A colour on its way from `a` to `b`; "none" takes part as the other colour
// at no opacity, so a fill fades in or out instead of flashing black.
QColor lerpDecoration(const QColor& a, const QColor& b, qreal t) {
  if (!a.isValid() && !b.isValid()) return {};
  if (t >= 1) return b;
  if (t <= 0) return a;
  const QColor from = a.isValid() ? a : withOpacity(b, 0);
  const QColor to = b.isValid() ? b : withOpacity(a, 0);
  return lerpColor(from, to, t);
}

}  // namespace

// The frame: fill, border, corners and the focus ring.
class InputFrameWidget : public QWidget {
 public:
  explicit InputFrameWidget(KivoInput* owner) : QWidget(owner), owner_(owner) {
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = owner_->params().radius;
    const QRectF box = QRectF(rect());
    const QColor fill = owner_->shownFillColour();
    const QColor border = owner_->shownBorderColour();
    const qreal ring = owner_->shownRingOpacity();
    p.setPen(Qt::NoPen);
    p.setBrush(fill.isValid() ? QBrush(fill) : Qt::NoBrush);
    p.drawRoundedRect(box, r, r);
    if (ring > 0) {
      p.setBrush(withOpacity(owner_->theme().scheme.primary, 0.12 * ring));
      QPainterPath ring;
      ring.addRoundedRect(box.adjusted(1, 1, -1, -1), std::max<qreal>(0, r - 1), std::max<qreal>(0, r - 1));
      QPainterPath inner;
      const qreal in = 1 + kRing;
      inner.addRoundedRect(box.adjusted(in, in, -in, -in), std::max<qreal>(0, r - in), std::max<qreal>(0, r - in));
      p.drawPath(ring.subtracted(inner));
    }
    p.setPen(border.isValid() ? QPen(border, 1) : Qt::NoPen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
      owner_->hovered_ = e->type() == QEvent::HoverEnter;
      owner_->redecorate(true);
    }
    return QWidget::event(e);
  }
  void mousePressEvent(QMouseEvent* e) override {
    // A tap anywhere on the frame focuses the text, while a minimum height applies.
    if (owner_->params().enabled && owner_->minimumFrameHeight() && owner_->focus())
      owner_->focus()->setFocus(Qt::MouseFocusReason);
    e->accept();
  }

 private:
  KivoInput* owner_;
};

KivoInput::KivoInput(Params params, QWidget* parent, Clock* clock) : KitWidget(parent) {
  decoration_ = new ClockAnimation(std::chrono::milliseconds(kDecorationMs), this, clock);
  connect(decoration_, &ClockAnimation::advanced, this, [this] { frame_->update(); });
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  frame_ = new InputFrameWidget(this);
  auto* row = new QHBoxLayout(frame_);
  row->setSpacing(0);
  column->addWidget(frame_);
  counter_ = new Label({}, this);
  counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  counter_->hide();
  column->addSpacing(0);
  column->addWidget(counter_);
  setParams(params);
  refreshEnvironment(true);
}

KivoInput::~KivoInput() { disconnect(controllerConnection_); }

KitTextField* KivoInput::lineEdit() const { return qobject_cast<KitTextField*>(editor_); }
KitTextArea* KivoInput::textArea() const { return qobject_cast<KitTextArea*>(editor_); }
QWidget* KivoInput::focus() const { return editor_; }

QString KivoInput::editorText() const {
  if (auto* e = lineEdit()) return e->text();
  if (auto* a = textArea()) return a->toPlainText();
  return {};
}

void KivoInput::setParams(const Params& next) {
  const bool multiline = next.maxLines != 1;
  const bool editorKindChanged = !editor_ || multiline != (textArea() != nullptr);
  if (next.suffix != params_.suffix) delete params_.suffix;
  params_ = next;
  setObjectName(params_.key);
  if (editorKindChanged) buildEditor();
  // A new controller: listen to it and show its text.
  if (connectedController_ != params_.controller) {
    disconnect(controllerConnection_);
    connectedController_ = params_.controller;
    if (params_.controller)
      controllerConnection_ = connect(params_.controller, &TextController::changed, this, &KivoInput::syncFromController);
  }
  syncFromController();
  applyLook();
  redecorate(true);
}

void KivoInput::buildEditor() {
  auto* row = static_cast<QHBoxLayout*>(frame_->layout());
  delete editor_;
  editor_ = nullptr;
  if (params_.maxLines == 1) {
    auto* e = new KitTextField(frame_);
    e->setFrame(false);
    connect(e, &QLineEdit::textChanged, this, &KivoInput::editorTextChanged);
    connect(e, &QLineEdit::returnPressed, this, [this, e] {
      if (params_.onSubmitted) params_.onSubmitted(e->text());
    });
    editor_ = e;
  } else {
    auto* a = new KitTextArea(frame_);
    a->setFrameShape(QFrame::NoFrame);
    a->document()->setDocumentMargin(0);
    connect(a, &QPlainTextEdit::textChanged, this, [this, a] { editorTextChanged(a->toPlainText()); });
    editor_ = a;
  }
  editor_->setAutoFillBackground(false);
  editor_->installEventFilter(this);
  const int at = prefix_ ? row->indexOf(prefix_) + 1 : 0;
  row->insertWidget(at, editor_, 1);
}

void KivoInput::syncFromController() {
  if (!params_.controller || syncing_) return;
  const QString text = params_.controller->text();
  if (text == editorText()) {
    updateCounter();
    return;
  }
  syncing_ = true;
  if (auto* e = lineEdit()) e->setText(text);
  if (auto* a = textArea()) a->setPlainText(text);
  syncing_ = false;
  updateCounter();
}

void KivoInput::editorTextChanged(const QString& text) {
  updateCounter();
  if (syncing_) return;
  syncing_ = true;
  if (params_.controller) params_.controller->setText(text);
  syncing_ = false;
  if (params_.onChanged) params_.onChanged(text);
}

void KivoInput::updateCounter() {
  const bool show = params_.maxLength && params_.showCounter;
  counter_->setVisible(show);
  if (show) counter_->setText(QString::number(graphemeCount(editorText())) + QStringLiteral(" / ") +
                              QString::number(*params_.maxLength));
}

bool KivoInput::isFocused() const { return params_.enabled && editor_ && editor_->hasFocus(); }
bool KivoInput::isHighlighted() const { return params_.enabled && (isFocused() || hovered_); }
bool KivoInput::focusRingShown() const { return isFocused() && !params_.bare; }

qreal KivoInput::textSize() const { return params_.fontSize.value_or(compact() ? 13 : 14); }

std::optional<int> KivoInput::minimumFrameHeight() const {
  if (params_.height) return params_.height;
  if (params_.bare) return std::nullopt;
  return compact() ? 30 : 48;
}

QColor KivoInput::fillColour() const {
  if (params_.bare && !params_.fillColor.isValid()) return {};
  if (!params_.enabled) return theme().scaffoldBackground;
  return params_.fillColor.isValid() ? params_.fillColor : theme().scheme.surface;
}

QColor KivoInput::borderColour() const {
  if (params_.bare) return {};
  if (isHighlighted()) return theme().scheme.primary;
  return params_.borderColor.isValid() ? params_.borderColor : tokens().border;
}

QMargins KivoInput::textPadding() const {
  if (params_.padding) return *params_.padding;
  const int v = params_.bare ? 8 : (compact() ? 5 : 13);
  return {11, v, 11, v};
}

QString KivoInput::accessibleLabel() const {
  if (params_.label.isEmpty()) return {};
  return params_.required ? params_.label + QStringLiteral(", required") : params_.label;
}

QColor KivoInput::shownFillColour() const { return shownLook().fill; }
QColor KivoInput::shownBorderColour() const { return shownLook().border; }
qreal KivoInput::shownRingOpacity() const { return shownLook().ring; }
bool KivoInput::decorationRunning() const { return decoration_->isRunning(); }

KivoInput::FrameLook KivoInput::resolvedLook() const {
  return {fillColour(), borderColour(), focusRingShown() ? 1.0 : 0.0};
}

KivoInput::FrameLook KivoInput::shownLook() const {
  const qreal t = decoration_->isRunning() ? decoration_->progress() : 1.0;
  return {lerpDecoration(lookFrom_.fill, lookTo_.fill, t), lerpDecoration(lookFrom_.border, lookTo_.border, t),
          lookFrom_.ring + (lookTo_.ring - lookFrom_.ring) * t};
}

void KivoInput::redecorate(bool animate) {
  const FrameLook target = resolvedLook();
  if (decorated_ && target == lookTo_) return;
  // A change midway starts from what is painted now.
  lookFrom_ = decorated_ ? shownLook() : target;
  lookTo_ = target;
  decorated_ = true;
  if (animate && !reducedMotion() && isVisible() && lookFrom_ != lookTo_) {
    decoration_->start();
  } else {
    decoration_->stop();
    lookFrom_ = lookTo_;
  }
  frame_->update();
}

// A theme or layout change takes the new look at once: the theme change
// has its own transition over the whole window.
void KivoInput::environmentChanged() {
  applyLook();
  redecorate(false);
}

void KivoInput::applyLook() {
  if (!editor_) return;
  const Theme& t = theme();
  const bool isCompact = compact();
  auto* column = static_cast<QVBoxLayout*>(layout());
  // Label above the frame.
  delete label_;
  label_ = nullptr;
  if (!params_.label.isEmpty() && params_.showLabel) {
    label_ = field_label::kivoFieldLabel(params_.label, params_.required, {}, nullptr, this);
    label_->setAccessibleName(QString());  // the text field carries it
    const QColor variant = t.scheme.onSurfaceVariant.isValid() ? t.scheme.onSurfaceVariant : t.scheme.onSurface;
    label_->setFont(Theme::font(isCompact ? 12 : textSize()));
    label_->setTextColor(isCompact ? variant : t.scheme.onSurface);
    label_->setContentsMargins(0, 0, 0, isCompact ? 4 : 8);
    column->insertWidget(0, label_);
  }
  // Frame. The editor carries the vertical padding itself, so that the
  // prefix and suffix take the frame's whole height instead of adding the
  // padding to theirs (a field with a suffix is as tall as one without).
  const QMargins pad = textPadding();
  frame_->layout()->setContentsMargins(pad.left(), 0, pad.right(), 0);
  frame_->setMinimumHeight(minimumFrameHeight().value_or(0));
  frame_->setMaximumHeight(params_.maxHeight ? *params_.maxHeight + pad.top() + pad.bottom() : QWIDGETSIZE_MAX);
  // Prefix and suffix.
  auto* row = static_cast<QHBoxLayout*>(frame_->layout());
  const QSize affix = isCompact ? QSize(30, 30) : QSize(42, 48);
  if (!params_.prefixIcon.isEmpty()) {
    if (!prefix_) {
      prefix_ = new IconView({}, t.iconSize, {}, frame_);
      row->insertWidget(0, prefix_, 0, Qt::AlignVCenter);
    }
    prefix_->setGlyph(params_.prefixIcon);
    prefix_->setIconSize(t.iconSize);
    prefix_->setColor(t.scheme.onSurfaceVariant);
    prefix_->setMinimumSize(affix);
  } else if (prefix_) {
    delete prefix_;
    prefix_ = nullptr;
  }
  if (params_.suffix && row->indexOf(params_.suffix) < 0) row->addWidget(params_.suffix, 0, Qt::AlignVCenter);
  if (params_.suffix) params_.suffix->setMinimumSize(affix);
  // Editor.
  QFont f = Theme::font(textSize());
  if (!params_.fontFamily.isEmpty()) f.setFamilies({params_.fontFamily});
  editor_->setFont(f);
  QPalette pal = editor_->palette();
  const QColor variant = t.scheme.onSurfaceVariant.isValid() ? t.scheme.onSurfaceVariant : t.scheme.onSurface;
  pal.setColor(QPalette::Text, params_.enabled ? t.scheme.onSurface : variant);
  pal.setColor(QPalette::Disabled, QPalette::Text, variant);
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::PlaceholderText, withOpacity(variant, 0.65));
  pal.setColor(QPalette::Highlight, t.selectionColor);
  pal.setColor(QPalette::HighlightedText, t.scheme.onSurface);
  editor_->setPalette(pal);
  editor_->setEnabled(params_.enabled);
  editor_->setAccessibleName(accessibleLabel());
  Qt::InputMethodHints hints = Qt::ImhNone;
  if (params_.obscure) {
    hints = Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
  } else {
    if (params_.capitalization == TextCapitalization::none) hints |= Qt::ImhNoAutoUppercase;
    if (params_.maxLines != 1) hints |= Qt::ImhMultiLine;
  }
  editor_->setInputMethodHints(hints);
  if (auto* e = lineEdit()) {
    e->setReadOnly(params_.readOnly);
    e->setPlaceholderText(params_.hint);
    e->setEchoMode(params_.obscure ? QLineEdit::Password : QLineEdit::Normal);
    e->setMaxGraphemes(params_.maxLength.value_or(0));
    e->setTextMargins(0, pad.top(), 0, pad.bottom());
    e->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
  if (auto* a = textArea()) {
    a->setReadOnly(params_.readOnly);
    // The hint wraps onto hintMaxLines lines (maxLines when not given).
    a->setHint(params_.hint, params_.hintMaxLines.value_or(params_.maxLines));
    a->setMaxGraphemes(params_.maxLength.value_or(0));
    a->setLineRange(params_.minLines.value_or(1), params_.maxLines);
    a->setVerticalPadding(pad.top(), pad.bottom());
  }
  // Counter.
  counter_->setFont(Theme::font(isCompact ? 11 : 12));
  counter_->setTextColor(variant);
  counter_->setContentsMargins(0, 5, 0, 0);
  updateCounter();
  frame_->update();
}

bool KivoInput::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) redecorate(true);
  return KitWidget::eventFilter(watched, event);
}

void KivoInput::showEvent(QShowEvent* event) {
  KitWidget::showEvent(event);
  if (params_.autofocus && !autofocused_ && editor_) {
    autofocused_ = true;
    editor_->setFocus(Qt::OtherFocusReason);
  }
}

namespace {
void collectChoiceTexts(const QLayout* layout, QStringList& out);

void collectChoiceText(const QWidget* view, QStringList& out) {
  const QString text = input::choiceText(view);
  if (!text.isEmpty()) out.append(text);
}

void collectChoiceTexts(const QLayout* layout, QStringList& out) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (item->widget()) collectChoiceText(item->widget(), out);
    else if (item->layout()) collectChoiceTexts(item->layout(), out);
  }
}
}  // namespace

QString input::choiceText(const QWidget* view) {
  if (!view) return {};
  if (const auto* label = qobject_cast<const QLabel*>(view)) {
    if (const auto* kit = qobject_cast<const Label*>(view); kit && !kit->fullText().isEmpty()) return kit->fullText();
    const QString text = label->text();
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
  }
  QStringList parts;
  if (const QLayout* layout = view->layout()) {
    collectChoiceTexts(layout, parts);
  } else {
    for (const QWidget* child : view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      collectChoiceText(child, parts);
  }
  return parts.join(QLatin1Char(' '));
}

}  // namespace kivo::ui
