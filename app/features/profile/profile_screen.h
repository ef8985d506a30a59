#pragma once
// "My profile": the signed-in user's own profile as the server returns it
// ("/api/v1/me/profile", cached for offline use, polled only while the page
// is on screen): a header card that leads to the business card, then the
// work contact, organisation, personal and additional sections. Read-only.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QCborValue>
#include <QPointer>
#include <utility>

namespace kivo {
class Resource;
class Session;
}  // namespace kivo
namespace kivo::ui {
class ContentCard;
class KivoPageBar;
class KivoPageList;
class KitButton;
}  // namespace kivo::ui

namespace kivo::features {

namespace profile {
inline const QString kProfilePath = QStringLiteral("/api/v1/me/profile");
// A date of birth "YYYY-MM-DD" that is a real date, written with the long
// skeleton "yMMMMd" of the formatting locale; any other value unchanged
// (an absent value stays absent).
KIVO_APP_EXPORT QCborValue profileDate(const QCborValue& value);
// A section card: the title and icon over the pairs whose value is present
// with a non-empty text, each a small muted label above the selectable value.
KIVO_APP_EXPORT ui::ContentCard* fields(const QString& icon, const QString& title,
                                        const QList<std::pair<QString, QCborValue>>& pairs);
}  // namespace profile

class KIVO_APP_EXPORT ProfileScreen : public ui::KitWidget {
  Q_OBJECT
 public:
  explicit ProfileScreen(Session* session, QWidget* parent = nullptr);
  ~ProfileScreen() override;

  Resource* resource() const;
  // The "profile" object shown (empty before anything loaded).
  QCborMap profileObject() const;
  // Opens the business card as a 520-wide modal (nothing without a profile).
  void openBusinessCard();
  ui::KivoPageList* body() const { return list_; }
  ui::KitButton* businessCardButton() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild();
  QPointer<Session> session_;
  QPointer<Resource> resource_;
  ui::KivoPageBar* bar_ = nullptr;
  ui::KivoPageList* list_ = nullptr;
  QPointer<ui::KitButton> cardButton_;
};

}  // namespace kivo::features
