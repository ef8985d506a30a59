#include "ui/text/code_block.h"

#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/theme/icons.h"
#include "ui/kit/divider.h"
#include "ui/kit/label.h"
#include "ui/text/syntax_text_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kivo {

namespace detail_code_block {

constexpr int kHeaderLeft = 10;
constexpr int kHeaderRight = 2;
constexpr int kBodyMargin = 10;
constexpr int kRadius = 4;
constexpr int kGlyphGap = 8;
constexpr QRgb kLightBackground = 0xFFF6F8FA;
constexpr QRgb kDarkBackground = 0xFF161B22;

}  // namespace detail_code_block

using namespace detail_code_block;

// ---- CodeBlockCopyButton ----

CodeBlockCopyButton::CodeBlockCopyButton(QWidget* parent) : KitControl(parent) {
  setCursor(Qt::PointingHandCursor);
}

void CodeBlockCopyButton::setContent(const QString& glyph, const QString& label, qreal textSize, qreal glyphSize) {
  glyph_ = glyph;
  textSize_ = textSize;
  glyphSize_ = glyphSize;
  setText(label);
  setAccessibleName(label);
  updateGeometry();
  update();
}

QSize CodeBlockCopyButton::sizeHint() const {
  const ui::ButtonStyle& style = theme().textButton;
  const QFontMetrics metrics(ui::Theme::font(textSize_, 500));
  const int width = style.padding.left() + int(glyphSize_) + kGlyphGap + metrics.horizontalAdvance(text()) +
                    style.padding.right();
  const int height = std::max(style.minimumSize.height(), std::max(metrics.height(), int(glyphSize_)) + 8);
  return {width, height};
}

void CodeBlockCopyButton::paintEvent(QPaintEvent*) {
  const ui::Theme& t = theme();
  const ui::ButtonStyle& style = t.textButton;
  const QColor foreground = isEnabled() ? t.scheme.primary : ui::withOpacity(t.scheme.onSurface, 0.38);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = std::min<qreal>(style.radius, r.height() / 2);
  if (isEnabled() && (hovered_ || isDown())) {
    p.setPen(Qt::NoPen);
    p.setBrush(ui::withOpacity(t.scheme.primary, isDown() ? 0.12 : 0.08));
    p.drawRoundedRect(r, radius, radius);
  }
  paintFocusRing(&p, r, radius);
  const QFont font = ui::Theme::font(textSize_, 500);
  const QFontMetricsF metrics(font);
  const qreal total = glyphSize_ + kGlyphGap + metrics.horizontalAdvance(text());
  qreal x = (width() - total) / 2;
  ui::icons::paint(&p, QRectF(x, (height() - glyphSize_) / 2, glyphSize_, glyphSize_), glyph_, glyphSize_,
                   foreground);
  x += glyphSize_ + kGlyphGap;
  p.setFont(font);
  p.setPen(foreground);
  p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
}

// ---- CodeBlock ----

CodeBlock::CodeBlock(const QString& code, const QString& language, QWidget* parent)
    : CodeBlock(Params{code, language}, parent) {}

CodeBlock::CodeBlock(Params params, QWidget* parent)
    : KitWidget(parent),
      params_(std::move(params)),
      label_(new ui::Label(QString(), this)),
      copyButton_(new CodeBlockCopyButton(this)),
      divider_(new ui::KitDivider(0, 1.0, this)),
      text_(new SyntaxText(SyntaxText::Params{params_.code, params_.language}, this)) {
  connect(copyButton_, &QAbstractButton::clicked, this, &CodeBlock::copy);
  text_->editor()->document()->setDocumentMargin(kBodyMargin);
  text_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  connect(text_, &SyntaxText::contentHeightChanged, this, &CodeBlock::updateBodyHeight);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(kHeaderLeft, 0, kHeaderRight, 0);
  header->setSpacing(8);
  header->addWidget(label_, 1, Qt::AlignVCenter);
  header->addWidget(copyButton_, 0, Qt::AlignVCenter);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);
  column->addLayout(header);
  column->addWidget(divider_);
  column->addWidget(text_);

  TranslationsScope::watch(this, [this] { updateHeader(); });
  updateBodyHeight();
  refreshEnvironment(true);
}

void CodeBlock::setParams(const Params& params) {
  if (params.code != params_.code) copied_ = false;  // the same code keeps "Copied"
  params_ = params;
  text_->setParams(SyntaxText::Params{params_.code, params_.language});
  updateHeader();
  updateBodyHeight();
}

void CodeBlock::copy() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return;
  const QString code = params_.code;
  clipboard->setText(code, QClipboard::Clipboard);
  // A write that did not take leaves the button as it was.
  if (clipboard->text(QClipboard::Clipboard) != code) return;
  // The block may have been given other code meanwhile.
  if (code != params_.code) return;
  copied_ = true;
  updateHeader();
}

QRgb CodeBlock::background() const { return theme().isDark() ? kDarkBackground : kLightBackground; }

QColor CodeBlock::borderColor() const {
  const ui::ColorScheme& scheme = theme().scheme;
  return scheme.outlineVariant.isValid() ? scheme.outlineVariant : scheme.onBackground;
}

void CodeBlock::environmentChanged() {
  label_->setTextColor(theme().scheme.onSurface);
  updateHeader();
  update();
}

void CodeBlock::updateHeader() {
  const bool desktop = desktopLayout();
  const qreal textSize = desktop ? 10 : 13;
  const qreal glyphSize = desktop ? 12 : 16;
  label_->setFont(ui::Theme::font(textSize));
  const QString title = params_.language.isEmpty() ? i18n::text(QStringLiteral("ui.codeBlock.code")) : params_.language;
  label_->setText(title);
  setAccessibleName(title);
  text_->editor()->setAccessibleName(title);
  copyButton_->setContent(copied_ ? QStringLiteral("check") : QStringLiteral("content_copy"),
                          i18n::text(copied_ ? QStringLiteral("chat.messageActions.copied")
                                             : QStringLiteral("chat.copy")),
                          textSize, glyphSize);
}

void CodeBlock::updateBodyHeight() { text_->setFixedHeight(std::min(text_->contentHeight(), kMaxBodyHeight)); }

void CodeBlock::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(borderColor(), 1));
  p.setBrush(QColor::fromRgba(background()));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

}  // namespace kivo
