#include "features/library/media_text_view.h"

#include "core/i18n/text.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/text/syntax_text_view.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>

namespace kivo::ui {

namespace media_text_view_detail {
const QString kContent = QStringLiteral("content");
const QString kLanguage = QStringLiteral("language");
const QString kTruncated = QStringLiteral("truncated");
}  // namespace media_text_view_detail

QCborMap MediaTextView::payloadFromBytes(const QByteArray& bytes, const QString& language) {
  const bool truncated = bytes.size() > kPreviewBytes;
  QString content;
  if (truncated) {
    // A character the limit splits is left out rather than shown replaced;
    // malformed sequences before it become U+FFFD.
    qsizetype end = kPreviewBytes;
    qsizetype back = 0;
    while (back < 3 && end - back - 1 >= 0 && (uchar(bytes[end - back - 1]) & 0xC0) == 0x80) ++back;
    const qsizetype lead = end - back - 1;
    if (lead >= 0) {
      const uchar c = uchar(bytes[lead]);
      const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (length > back + 1) end = lead;
    }
    content = QString::fromUtf8(QByteArrayView(bytes).first(end));
  } else {
    content = QString::fromUtf8(bytes);
  }
  QCborMap payload;
  payload.insert(media_text_view_detail::kContent, content);
  payload.insert(media_text_view_detail::kLanguage, language.isEmpty() ? QStringLiteral("text") : language);
  payload.insert(media_text_view_detail::kTruncated, truncated);
  return payload;
}

MediaTextView::MediaTextView(QWidget* parent) : KitWidget(parent) {
  setObjectName(QStringLiteral("media-text"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  auto* labels = new QVBoxLayout;
  labels->setSpacing(2);
  language_ = new Label(QString(), this);
  language_->setObjectName(QStringLiteral("media-text-language"));
  language_->setElideMode(Qt::ElideRight);
  labels->addWidget(language_);
  limited_ = new Label(QString(), this);
  limited_->setObjectName(QStringLiteral("media-text-limited"));
  limited_->setWordWrap(true);
  labels->addWidget(limited_);
  header->addLayout(labels, 1);
  copy_ = new KitButton(KitButton::Params{KitButton::Variant::Text, QStringLiteral("media.copy"), QString(),
                                          QStringLiteral("content_copy")},
                        this);
  copy_->setObjectName(QStringLiteral("media-text-copy"));
  connect(copy_, &QAbstractButton::clicked, this, [this] {
    QApplication::clipboard()->setText(payload_.value(media_text_view_detail::kContent).toString());
  });
  header->addWidget(copy_, 0, Qt::AlignTop);
  column->addLayout(header);
  text_ = new SyntaxText(QString(), QString(), this);
  text_->setObjectName(QStringLiteral("media-text-content"));
  column->addWidget(text_, 1);
  TranslationsScope::watch(this, [this] { environmentChanged(); });
  setPayload({});
  refreshEnvironment(true);
}

void MediaTextView::setPayload(const QCborMap& payload) {
  payload_ = payload;
  text_->setParams(SyntaxText::Params{payload.value(media_text_view_detail::kContent).toString(),
                                      payload.value(media_text_view_detail::kLanguage).toString()});
  environmentChanged();
}

void MediaTextView::environmentChanged() {
  const Theme& t = theme();
  const QString language = payload_.value(media_text_view_detail::kLanguage).toString();
  language_->setText(language.isEmpty() ? i18n::text(QStringLiteral("media.plainText")) : language);
  language_->setFont(Theme::font(12, QFont::Medium));
  limited_->setText(i18n::text(QStringLiteral("media.previewLimited")));
  limited_->setFont(Theme::font(11));
  limited_->setTextColor(t.scheme.onSurfaceVariant.isValid() ? t.scheme.onSurfaceVariant
                                                             : t.scheme.onSurface);
  limited_->setVisible(payload_.value(media_text_view_detail::kTruncated).toBool());
}

}  // namespace kivo::ui
