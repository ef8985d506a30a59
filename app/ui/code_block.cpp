#include "ui/code_block.h"

#include "core/i18n/text.h"
#include "ui/syntax_text_view.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace kivo {

namespace detail_code_block {

constexpr int kMaxBodyHeight = 300;
constexpr int kBodyMargin = 10;
constexpr char16_t kCopyGlyph = 0xE14D;   // Material Icons "content_copy"
constexpr char16_t kCheckGlyph = 0xE5CA;  // Material Icons "check"

QIcon glyphIcon(char16_t glyph, int size, const QColor& colour) {
  const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  QPixmap pixmap(QSize(size, size) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  QFont font(QStringLiteral("Material Icons"));
  font.setPixelSize(size);
  painter.setFont(font);
  painter.setPen(colour);
  painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString(QChar(glyph)));
  return QIcon(pixmap);
}

}  // namespace detail_code_block

using namespace detail_code_block;

CodeBlock::CodeBlock(const QString& code, const QString& language, QWidget* parent)
    : QFrame(parent),
      code_(code),
      language_(language),
      label_(new QLabel(this)),
      copyButton_(new QToolButton(this)),
      divider_(new QFrame(this)),
      text_(new SyntaxText(code, language, this)) {
  setObjectName(QStringLiteral("kivoCodeBlock"));
  label_->setTextFormat(Qt::PlainText);
  copyButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  copyButton_->setAutoRaise(true);
  copyButton_->setCursor(Qt::PointingHandCursor);
  connect(copyButton_, &QToolButton::clicked, this, &CodeBlock::copy);
  divider_->setObjectName(QStringLiteral("kivoCodeBlockDivider"));
  divider_->setFixedHeight(1);
  text_->document()->setDocumentMargin(kBodyMargin);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(kBodyMargin, 2, 4, 2);
  header->addWidget(label_, 1);
  header->addWidget(copyButton_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);
  column->addLayout(header);
  column->addWidget(divider_);
  column->addWidget(text_);

  updateHeader();
  updateColours();
  updateBodyHeight();
}

QString CodeBlock::languageFromClass(const QString& classAttribute) {
  QString language = classAttribute;
  const qsizetype at = language.indexOf(QLatin1String("language-"));
  if (at >= 0) language.remove(at, 9);
  return language;
}

void CodeBlock::setCode(const QString& code) {
  if (code == code_) return;  // the same code keeps "Copied"
  code_ = code;
  copied_ = false;
  text_->setCode(code);
  updateHeader();
  updateBodyHeight();
}

void CodeBlock::setLanguage(const QString& language) {
  if (language == language_) return;
  language_ = language;
  text_->setLanguage(language);
  updateHeader();
}

void CodeBlock::setBrightness(syntax_text::Brightness brightness) {
  if (brightness == brightness_) return;
  brightness_ = brightness;
  text_->setBrightness(brightness);
  updateColours();
  updateHeader();
}

void CodeBlock::setDesktopLayout(bool desktop) {
  if (desktop == desktop_) return;
  desktop_ = desktop;
  text_->setDesktopLayout(desktop);
  updateHeader();
  updateBodyHeight();
}

void CodeBlock::copy() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return;
  clipboard->setText(code_, QClipboard::Clipboard);
  // A write that did not take leaves the button as it was.
  if (clipboard->text(QClipboard::Clipboard) != code_) return;
  copied_ = true;
  updateHeader();
}

QRgb CodeBlock::background() const {
  return brightness_ == syntax_text::Brightness::Dark ? 0xFF161B22 : 0xFFF6F8FA;
}

void CodeBlock::updateHeader() {
  const int textSize = desktop_ ? 10 : 13;
  const int glyphSize = desktop_ ? 12 : 16;
  QFont font = label_->font();
  font.setPixelSize(textSize);
  label_->setFont(font);
  copyButton_->setFont(font);
  label_->setText(language_.isEmpty() ? i18n::text(QStringLiteral("ui.codeBlock.code")) : language_);
  copyButton_->setText(i18n::text(copied_ ? QStringLiteral("chat.messageActions.copied")
                                          : QStringLiteral("chat.copy")));
  const QColor glyphColour = palette().color(QPalette::WindowText);
  copyButton_->setIconSize(QSize(glyphSize, glyphSize));
  copyButton_->setIcon(glyphIcon(copied_ ? kCheckGlyph : kCopyGlyph, glyphSize, glyphColour));
}

void CodeBlock::updateColours() {
  // Outline-variant colour of the light and dark themes, and the block's own
  // backgrounds.
  const bool dark = brightness_ == syntax_text::Brightness::Dark;
  const QString border = dark ? QStringLiteral("#303C4E") : QStringLiteral("#E5E7EB");
  const QString background = QColor::fromRgba(this->background()).name();
  setStyleSheet(QStringLiteral("QFrame#kivoCodeBlock { background: %1; border: 1px solid %2; "
                               "border-radius: 4px; } QFrame#kivoCodeBlockDivider { background: %2; "
                               "border: none; }")
                    .arg(background, border));
}

void CodeBlock::updateBodyHeight() {
  text_->setFixedHeight(std::min(text_->contentHeight(), kMaxBodyHeight));
}

}  // namespace kivo
