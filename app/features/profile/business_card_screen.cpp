#include "features/profile/business_card_screen.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#include "core/api/api_client.h"
#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/business_card/business_card.h"
#include "core/i18n/text.h"
#include "core/session/session.h"
#include "core/transfers/downloads_controller.h"
#include "features/profile/contact_share.h"
#include "ui/kit/content_card.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/page_list.h"
#include "ui/media/avatar.h"
#include "ui/media/qr_code_view.h"
#include "ui/shell/page_bar.h"
#include "ui/theme/theme.h"

namespace kivo::features {

using ui::Theme;

namespace business_card_screen_detail {
QCoro::Task<> writeCard(QByteArray bytes, std::shared_ptr<DownloadTarget> target, DownloadCancellation cancellation,
                        std::function<void(DownloadProgress)> progress) {
  cancellation.check();
  QCoro::Task<> writing = target->write(bytes);
  co_await std::move(writing);
  progress(DownloadProgress(bytes.size(), bytes.size()));
}

ui::Label* centred(const QString& text, QWidget* parent) {
  auto* label = new ui::Label(text, parent);
  label->setAlignment(Qt::AlignHCenter);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}
}  // namespace business_card_screen_detail

BusinessCardScreen::BusinessCardScreen(QCborMap profile, Session* session, QWidget* parent,
                                       DownloadsController* downloads)
    : KitWidget(parent), profile_(std::move(profile)), session_(session),
      downloads_(downloads ? downloads : &DownloadsController::shared()) {
  using business_card_screen_detail::centred;
  setObjectName(QStringLiteral("business-card"));
  const Theme& t = theme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(ui::navigation::kivoPageBar({i18n::text(QStringLiteral("identity.businessCard")), {}, {}}, this));

  const QString name = JsonValues::text(profile_, QStringLiteral("name"));
  const QCborMap org = profile_.value(QStringLiteral("org")).toMap();
  auto* content = new QWidget;
  auto* inner = new QVBoxLayout(content);
  inner->setContentsMargins(0, 8, 0, 8);
  inner->setSpacing(6);
  ui::AvatarLook avatar;
  avatar.name = name;
  avatar.avatarUrl = JsonValues::text(profile_, QStringLiteral("avatar_url"));
  avatar.size = 76;
  inner->addWidget(new ui::KivoAvatar(avatar, content), 0, Qt::AlignHCenter);
  inner->addSpacing(4);
  ui::Label* nameLabel = centred(name, content);
  nameLabel->setObjectName(QStringLiteral("business-card-name"));
  nameLabel->setFont(Theme::font(22, 600));
  inner->addWidget(nameLabel);
  for (const QString& line : {JsonValues::text(org, QStringLiteral("position")),
                              JsonValues::text(profile_, QStringLiteral("email")),
                              JsonValues::text(profile_, QStringLiteral("phone"))}) {
    ui::Label* label = centred(line, content);
    label->setTextColor(t.scheme.onSurfaceVariant);
    inner->addWidget(label);
  }
  inner->addSpacing(10);
  // The QR code only while the vCard fits a code of level M.
  const QString vcard = business_card::businessVcard(profile_);
  if (vcard.toUtf8().size() > business_card::kQrByteLimit) {
    hint_ = centred(i18n::text(QStringLiteral("identity.shareFileHint")), content);
    hint_->setObjectName(QStringLiteral("business-card-file-hint"));
    inner->addWidget(hint_);
  } else {
    qr_ = new ui::QrCodeView(240, 12, content);
    qr_->setObjectName(QStringLiteral("business-card-qr"));
    qr_->setText(vcard);
    inner->addWidget(qr_, 0, Qt::AlignHCenter);
  }
  scan_ = centred(i18n::text(QStringLiteral("identity.scanContact")), content);
  scan_->setObjectName(QStringLiteral("business-card-scan"));
  scan_->setTextColor(t.scheme.onSurfaceVariant);
  inner->addWidget(scan_);
  inner->addSpacing(8);
  share_ = new ui::KitButton({ui::KitButton::Variant::Filled, QStringLiteral("identity.shareContact"), {},
                              QStringLiteral("share")},
                             content);
  share_->setObjectName(QStringLiteral("business-card-share"));
  save_ = new ui::KitButton({ui::KitButton::Variant::Text, QStringLiteral("identity.saveVcard"), {},
                             QStringLiteral("download")},
                            content);
  save_->setObjectName(QStringLiteral("business-card-save"));
  inner->addWidget(share_, 0, Qt::AlignHCenter);
  inner->addWidget(save_, 0, Qt::AlignHCenter);
  connect(share_, &QAbstractButton::clicked, this, [this] { async::runDetached(exportContact(true)); });
  connect(save_, &QAbstractButton::clicked, this, [this] { async::runDetached(exportContact(false)); });

  auto* card = new ui::ContentCard({content, {}, {}, nullptr});
  column->addWidget(new ui::KivoPageList({{card}, QMargins(24, 24, 24, 24)}), 1);
}

void BusinessCardScreen::setBusy(bool busy) {
  busy_ = busy;
  share_->setEnabled(!busy);
  save_->setEnabled(!busy);
}

QCoro::Task<> BusinessCardScreen::exportContact(bool share) {
  if (busy_) co_return;
  QPointer<BusinessCardScreen> self(this);
  setBusy(true);
  try {
    const QByteArray bytes = business_card::businessVcard(profile_).toUtf8();
    const QString fileName = business_card::businessCardFilename(JsonValues::text(profile_, QStringLiteral("name")));
    const QString mime = QLatin1String(business_card::kVcardMime);
    if (share) {
      QCoro::Task<> sharing = ContactShare::current().share(bytes, mime, fileName, this);
      co_await std::move(sharing);
    } else if (session_ && downloads_) {
      Session* session = session_;
      const QString host = session->client() ? QUrl(session->client()->workspace()).host() : QString();
      const QString label = JsonValues::text(session->user(), QStringLiteral("name")) + QStringLiteral(" · ") + host;
      QPointer<Session> alive(session);
      ManagedDownload* download = downloads_->start(
          session->scope(), label, [alive] { return alive && !alive->isClosed(); }, mime, fileName,
          [bytes](std::shared_ptr<DownloadTarget> target, DownloadCancellation cancellation,
                  std::function<void(DownloadProgress)> progress) {
            return business_card_screen_detail::writeCard(bytes, target, cancellation, std::move(progress));
          });
      QPointer<ManagedDownload> entry(download);
      if (entry) {
        QCoro::Task<ManagedDownload*> done = entry->done();
        co_await std::move(done);
      }
      if (entry && entry->state() == DownloadState::failed && self)
        ui::theme::showError(self, entry->error());
    }
  } catch (const std::exception& e) {
    if (self) ui::theme::showError(self, e);
  }
  if (self) self->setBusy(false);
}

void BusinessCardScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ui::theme::pageCanvas(this));
}

}  // namespace kivo::features
