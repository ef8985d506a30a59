#pragma once
// "My business card": the work contact of the own profile (avatar, name,
// position, e-mail, phone), the vCard as a QR code while it fits (at most
// 1,800 UTF-8 bytes), and the vCard file shared (`ContactShare`) or saved
// through the app's downloads. Nothing here talks to the server.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QPointer>
#include <QCoro/QCoroTask>

namespace kivo {
class DownloadsController;
class Session;
}  // namespace kivo
namespace kivo::ui {
class KitButton;
class Label;
class QrCodeView;
}  // namespace kivo::ui

namespace kivo::features {

class KIVO_APP_EXPORT BusinessCardScreen : public ui::KitWidget {
  Q_OBJECT
 public:
  // `downloads`: where saved files go (default: the app's downloads).
  BusinessCardScreen(QCborMap profile, Session* session, QWidget* parent = nullptr,
                     DownloadsController* downloads = nullptr);

  bool busy() const { return busy_; }
  // Shares (true) or saves (false) the vCard; nothing while one runs.
  // Failures are shown as a message bar; busy ends in every case.
  QCoro::Task<> exportContact(bool share);

  ui::QrCodeView* qrCode() const { return qr_; }
  ui::Label* hint() const { return hint_; }
  ui::Label* scanLine() const { return scan_; }
  ui::KitButton* shareButton() const { return share_; }
  ui::KitButton* saveButton() const { return save_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void setBusy(bool busy);
  QCborMap profile_;
  QPointer<Session> session_;
  QPointer<DownloadsController> downloads_;
  ui::QrCodeView* qr_ = nullptr;
  ui::Label* hint_ = nullptr;
  ui::Label* scan_ = nullptr;
  ui::KitButton* share_ = nullptr;
  ui::KitButton* save_ = nullptr;
  bool busy_ = false;
};

}  // namespace kivo::features
