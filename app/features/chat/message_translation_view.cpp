#include "features/chat/message_translation_view.h"

#include "core/async/detached_task.h"
#include "core/chat/message_translation.h"
#include "core/i18n/translations.h"
#include "features/chat/message_body.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/text/markdown_view.h"

#include <QBoxLayout>
#include <QPainter>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <algorithm>
#include <cmath>

namespace kivo::features {

namespace message_translation_view_detail {

// Room between the rule and the header, and between the parts.
constexpr int kTopGap = 6;
constexpr int kPartGap = 4;
constexpr int kHideIcon = 14;

QColor mutedColour(const ui::Theme& theme) {
  return theme.scheme.onSurfaceVariant.isValid() ? theme.scheme.onSurfaceVariant : theme.scheme.onSurface;
}

}  // namespace message_translation_view_detail

namespace mtvd = message_translation_view_detail;

InlineMessageTranslation::InlineMessageTranslation(MessageTranslation* translation, bool compact,
                                                   QWidget* parent)
    : KitWidget(parent), translation_(translation), compact_(compact) {
  setObjectName(QStringLiteral("message-translation"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, mtvd::kTopGap + 1, 0, 0);
  column->setSpacing(mtvd::kPartGap);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(4);
  title_ = new ui::Label({}, this);
  title_->setObjectName(QStringLiteral("message-translation-title"));
  ui::KitIconButton::Params hideParams;
  hideParams.icon = QStringLiteral("close");
  hideParams.tooltipKey = QStringLiteral("chat.translation.hide");
  hideParams.iconSize = mtvd::kHideIcon;
  hide_ = new ui::KitIconButton(hideParams, this);
  hide_->setObjectName(QStringLiteral("message-translation-hide"));
  connect(hide_, &QAbstractButton::clicked, this, [this] {
    if (translation_) translation_->hide();
  });
  header->addWidget(title_);
  header->addWidget(hide_, 0, Qt::AlignVCenter);
  header->addStretch(1);
  column->addLayout(header);

  error_ = new ui::Label({}, this);
  error_->setObjectName(QStringLiteral("message-translation-error"));
  error_->setWordWrap(true);
  column->addWidget(error_);

  ui::KitButton::Params retryParams;
  retryParams.labelKey = QStringLiteral("chat.translation.retry");
  retryParams.link = true;  // in line with the error above it
  retry_ = new ui::KitButton(retryParams, this);
  retry_->setObjectName(QStringLiteral("message-translation-retry"));
  connect(retry_, &QAbstractButton::clicked, this, [this] {
    if (translation_) async::runDetached(translation_->show());
  });
  column->addWidget(retry_, 0, Qt::AlignLeft);

  text_ = new MarkdownTextView(this);
  text_->setObjectName(QStringLiteral("message-translation-text"));
  column->addWidget(text_);

  if (translation_)
    connect(translation_, &MessageTranslation::changed, this, &InlineMessageTranslation::render);
  refreshEnvironment(true);
}

void InlineMessageTranslation::render() {
  MessageTranslation* t = translation_.data();
  const bool shown = t && !t->disposed() && t->visible();
  if (!shown) {
    setVisible(false);
    return;
  }
  const Translations& tr = Translations::current();
  title_->setText(tr(t->loading() ? QStringLiteral("chat.translation.loading")
                                  : QStringLiteral("chat.translation.title")));
  const bool failed = !t->error().isEmpty();
  error_->setText(failed ? tr.orRaw(t->error()) : QString());
  error_->setVisible(failed);
  retry_->setVisible(failed);
  const bool showsText = !failed && !t->loading();
  if (showsText && t->text() != shownText_) showText(t->text());
  text_->setVisible(showsText);
  // A view standing alone is shown by whoever made it.
  if (parentWidget()) setVisible(true);
  updateGeometry();
}

void InlineMessageTranslation::showText(const QString& text) {
  shownText_ = text;
  ui::TextStyle style = messageBodyStyle(compact_);
  style.lineHeight = kLineHeight;
  MarkdownTextOptions options;
  options.style = style;
  // Plain text: the server's words are shown as they are, never as markup.
  text_->setFragment(QStringLiteral("translation"), QTextDocumentFragment::fromPlainText(text), theme(),
                     options);
  QTextBlockFormat format;
  format.setLineHeight(std::ceil(ui::Theme::font(style).pixelSize() * kLineHeight),
                       QTextBlockFormat::MinimumHeight);
  QTextCursor cursor(text_->document());
  cursor.select(QTextCursor::Document);
  cursor.mergeBlockFormat(format);
  text_->updateGeometry();
}

void InlineMessageTranslation::restyle() {
  const ui::Theme& t = theme();
  ui::TextStyle titleStyle = t.text.bodySmall;
  titleStyle.weight = 600;
  title_->setTextStyle(titleStyle, mtvd::mutedColour(t));
  error_->setTextStyle(t.text.bodySmall, t.scheme.error);
  // Small, and growing with the text beside it.
  ui::KitIconButton::Params hideParams = hide_->params();
  hideParams.iconSize = std::ceil(mtvd::kHideIcon * textScale());
  hide_->setParams(hideParams);
  const int side = std::max(22, int(hideParams.iconSize) + 8);
  hide_->setFixedSize(side, side);
}

void InlineMessageTranslation::environmentChanged() {
  restyle();
  // The text's type follows the theme and text scale.
  if (!shownText_.isNull()) showText(shownText_);
  render();
  update();
}

void InlineMessageTranslation::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(QRect(0, 0, width(), 1), theme().scheme.outlineVariant);
}

}  // namespace kivo::features
