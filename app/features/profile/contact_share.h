#pragma once
// Handing a contact file to the system. Linux has no share sheet: the
// desktop form writes the file into a private folder of the user's cache,
// puts it on the clipboard (as the vCard text and as the file) and opens it
// with the default application. Tests put a fake in its place.
#include "app_export.h"

#include <QByteArray>
#include <QString>
#include <QCoro/QCoroTask>

class QWidget;

namespace kivo::features {

class KIVO_APP_EXPORT ContactShare {
 public:
  virtual ~ContactShare() = default;
  // Shares one file made of `bytes`; completes once it has been handed
  // over. `anchor` is the view the share was asked from. Fails when the
  // file cannot be handed over.
  virtual QCoro::Task<> share(QByteArray bytes, QString mimeType, QString fileName, QWidget* anchor) = 0;

  // The share in use: the desktop one unless a test set another.
  static ContactShare& current();
  // Replaces it (null: the desktop one again); the caller keeps ownership.
  static void setCurrent(ContactShare* share);
};

class KIVO_APP_EXPORT DesktopContactShare : public ContactShare {
 public:
  // `folder`: where the files are written (default: "kivo-share" in the
  // user's cache folder).
  explicit DesktopContactShare(QString folder = {});
  QCoro::Task<> share(QByteArray bytes, QString mimeType, QString fileName, QWidget* anchor) override;

 private:
  QString folder_;
};

}  // namespace kivo::features
