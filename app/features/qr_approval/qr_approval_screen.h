#pragma once
// The page that approves another device's QR sign-in ("Sign in another
// device"): a hero card with the outcome, the signed-in identity, the
// request's details with its countdown, approve and decline, the steps
// while idle, the failure, and the scan action. It redraws from its
// QrApproval's `changed()`; while busy it cannot be left with back.
//
// `showQrApproval` opens it (after the scanner with `scanFirst`);
// `showQrPage` shows a page as a 560-wide modal on the desktop layout, else
// as a full page on the root navigator.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace kivo {
class QrApproval;
class Session;
}  // namespace kivo

namespace kivo::ui {

class KitButton;

namespace qr_approval {
inline constexpr qreal kPageWidth = 560;
// The accepted text of the QR scanner (QR codes only), or none.
KIVO_APP_EXPORT QCoro::Task<std::optional<QString>> scanSignInCode(QWidget* context);
// Shows `builder`'s page: a modal 560 wide under the desktop layout, else a
// full page on the root navigator; completes with the page's result.
KIVO_APP_EXPORT QCoro::Task<QVariant> showQrPage(QWidget* context, std::function<QWidget*()> builder);
// Closes the page shown by showQrPage that holds `inside`.
KIVO_APP_EXPORT void closeQrPage(QWidget* inside);
// Opens the approval page for `session`; with `scanFirst` only after the
// scanner gave a text while `context` is still shown.
KIVO_APP_EXPORT QCoro::Task<> showQrApproval(QWidget* context, Session* session, bool scanFirst = false);
}  // namespace qr_approval

// The page's state: one QrApproval made on first use, disposed with it.
class KIVO_APP_EXPORT QrApprovalState : public QObject {
  Q_OBJECT
 public:
  QrApprovalState(Session* session, QWidget* page);
  ~QrApprovalState() override;
  QrApproval* approval();
  // The scan button: the scanner through showQrPage, then the approval's scan.
  QCoro::Task<> scan();

 private:
  QPointer<Session> session_;
  QPointer<QWidget> page_;
  QrApproval* approval_ = nullptr;
};

class KIVO_APP_EXPORT QrApprovalScreen : public KitWidget {
  Q_OBJECT
 public:
  QrApprovalScreen(Session* session, std::optional<QString> code, QWidget* parent = nullptr);
  ~QrApprovalScreen() override;
  QrApprovalState* state() const { return state_; }
  QrApproval* approval() const;
  // The current content (rebuilt on every change).
  QWidget* content() const { return content_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void environmentChanged() override;

 private:
  void rebuild();
  QWidget* buildContent();
  QPointer<Session> session_;
  std::optional<QString> code_;
  bool opened_ = false;
  QrApprovalState* state_;
  QScrollArea* scroll_;
  QPointer<QWidget> content_;
};

}  // namespace kivo::ui
