#include "features/library/media_file_card.h"

#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/media/file_icon.h"
#include "ui/theme/theme.h"

#include <QBoxLayout>

namespace kivo::ui {

MediaFileCard::MediaFileCard(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("media-file-card"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 24, 24, 24);
  outer->addStretch(1);
  auto* column = new QVBoxLayout;
  column->setSpacing(12);
  icon_ = new KivoFileIcon(KivoFileIcon::Params{params_.name, params_.mimeType, 42}, this);
  column->addWidget(icon_, 0, Qt::AlignHCenter);
  name_ = new Label(QString(), this);
  name_->setObjectName(QStringLiteral("media-file-card-name"));
  name_->setAlignment(Qt::AlignHCenter);
  name_->setWordWrap(true);
  name_->setMaxLines(3);
  column->addWidget(name_);
  reason_ = new Label(QString(), this);
  reason_->setObjectName(QStringLiteral("media-file-card-reason"));
  reason_->setAlignment(Qt::AlignHCenter);
  reason_->setWordWrap(true);
  column->addWidget(reason_);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  download_ =
      new KitButton(KitButton::Params{KitButton::Variant::Filled, QStringLiteral("media.downloadFile"),
                                      QString(), QStringLiteral("download")},
                    this);
  download_->setObjectName(QStringLiteral("media-file-card-download"));
  connect(download_, &QAbstractButton::clicked, this, &MediaFileCard::downloadRequested);
  buttons->addWidget(download_);
  retry_ = new KitButton(KitButton::Params{KitButton::Variant::Text, QStringLiteral("common.retry")}, this);
  retry_->setObjectName(QStringLiteral("media-file-card-retry"));
  connect(retry_, &QAbstractButton::clicked, this, &MediaFileCard::retryRequested);
  buttons->addWidget(retry_);
  buttons->addStretch(1);
  column->addLayout(buttons);
  auto* centred = new QHBoxLayout;
  centred->addStretch(1);
  auto* holder = new QWidget(this);
  holder->setLayout(column);
  holder->setMaximumWidth(420);
  holder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  centred->addWidget(holder, 3);
  centred->addStretch(1);
  outer->addLayout(centred);
  outer->addStretch(1);
  TranslationsScope::watch(this, [this] { environmentChanged(); });
  refreshEnvironment(true);
}

void MediaFileCard::setParams(const Params& params) {
  params_ = params;
  icon_->setParams(KivoFileIcon::Params{params_.name, params_.mimeType, 42});
  environmentChanged();
}

void MediaFileCard::environmentChanged() {
  const Theme& t = theme();
  name_->setText(params_.name);
  name_->setFont(Theme::font(t.text.titleMedium));
  const bool editorFailed = !params_.editorError.isEmpty();
  reason_->setText(Translations::current().orRaw(editorFailed ? params_.editorError
                                                              : QStringLiteral("media.previewUnavailable")));
  reason_->setFont(Theme::font(t.text.bodyMedium));
  reason_->setTextColor(t.scheme.onSurfaceVariant.isValid() ? t.scheme.onSurfaceVariant : t.scheme.onSurface);
  download_->setVisible(!params_.confidential);
  download_->setEnabled(!params_.saving);
  // An editor that is not set up on the server will not be there on a retry.
  retry_->setVisible(editorFailed && params_.editorError != QLatin1String("documents.editor.not_configured"));
}

}  // namespace kivo::ui
