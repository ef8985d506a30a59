#pragma once
// Hover cards of people. `PersonCardAnchor` wraps a person's avatar or name:
// on the desktop layout, resting the pointer on it for 350 ms opens a card
// (in the window's overlay layer) with the person's name, title, unit,
// manager, skills and presence, and the actions "Message" (opens or creates
// the direct conversation) and "View profile". A tap on the anchor opens the
// profile (or the caller's tap action).
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QAbstractScrollArea;

namespace kivo {
class ApiClient;
class Clock;
class PersonCards;
class Timer;
}  // namespace kivo

namespace kivo::ui {

class Label;
class KitButton;
class KivoBusyBar;
class PersonCardView;

// What a person card needs of the signed-in session. The session outlives
// every anchor that uses it.
class KIVO_APP_EXPORT PersonCardSession {
 public:
  virtual ~PersonCardSession() = default;
  virtual ApiClient& client() = 0;
  virtual PersonCards& personCards() = 0;
  // "user" → "id" of the me record.
  virtual qint64 signedInUserId() const = 0;
  virtual bool isClosed() const = 0;
};

namespace person_card {
// The display text of a presence status: the translation of
// "chat.presence." + presence when there is one, else the trimmed status
// with its first letter in upper case (empty for no status).
KIVO_APP_EXPORT QString chatPresenceLabel(const QString& presence);
}  // namespace person_card

class KIVO_APP_EXPORT PersonCardAnchor : public KitWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kShowDelay{350};
  static constexpr std::chrono::milliseconds kCloseDelay{220};

  struct Params {
    PersonCardSession* session = nullptr;
    qint64 userId = 0;  // below 1: the anchor is just its child
    QWidget* child = nullptr;  // owned by the anchor
    std::function<void()> onProfile;
    std::function<void(const QCborMap& conversation)> onChat;
    std::function<void()> onTap;  // replaces onProfile for a tap on the anchor
  };
  explicit PersonCardAnchor(Params params, QWidget* parent = nullptr, Clock* clock = nullptr);
  ~PersonCardAnchor() override;
  void setParams(const Params& params);
  const Params& params() const { return params_; }

  void peek();
  void showCard();
  void leave();
  // (Named apart from QWidget::show and QWidget::close.)
  void closeCard(bool force = false);
  void message();
  void profile();

  // State, as the card shows it.
  bool isOpen() const { return open_; }
  bool isLoading() const { return loading_; }
  bool isOpening() const { return opening_; }
  const std::optional<QCborMap>& person() const { return person_; }
  QString error() const { return error_; }
  // The card while it is in the overlay layer and placed (else null).
  PersonCardView* card() const;

 protected:
  void environmentChanged() override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class PersonCardView;
  static QCoro::Task<void> loadCard(QPointer<PersonCardAnchor> self, PersonCards* cards, qint64 userId, int generation);
  static QCoro::Task<void> openConversation(QPointer<PersonCardAnchor> self, ApiClient* client, qint64 userId,
                                            int generation);
  bool active() const { return params_.userId >= 1; }
  void applyChild();
  void showOverlay();
  void hideOverlay();
  void rebuildCard();
  void placeCard();
  void setEscapeHandler(bool on);
  bool escapeConcernsCard() const;
  void watchSurroundings();
  void watchScopes();
  void checkPageVisible();

  Params params_;
  Clock* clock_;
  QPointer<QWidget> child_;
  QPointer<Timer> showTimer_;
  QPointer<Timer> closeTimer_;
  QPointer<PersonCardView> card_;
  QPointer<QAbstractScrollArea> scrollArea_;
  QList<QMetaObject::Connection> scrollConnections_;
  QList<QMetaObject::Connection> scopeConnections_;
  std::optional<QCborMap> person_;
  bool loading_ = false;
  bool opening_ = false;
  bool open_ = false;
  bool escapeInstalled_ = false;
  bool pressed_ = false;
  bool hovered_ = false;
  QString error_;
  int generation_ = 0;
};

// The floating card (an entry of the window's overlay layer).
class KIVO_APP_EXPORT PersonCardView : public KitWidget {
  Q_OBJECT
 public:
  explicit PersonCardView(PersonCardAnchor* anchor);
  // Rebuilds the content from the anchor's state.
  void rebuild();
  bool isHovered() const { return hovered_; }
  // Parts, for tests and accessibility.
  KitButton* messageButton() const { return message_; }
  KitButton* profileButton() const { return profile_; }
  KitButton* retryButton() const { return retry_; }
  KivoBusyBar* busyBar() const { return busy_; }
  QStringList texts() const;  // every text shown, top to bottom
  QStringList skills() const;
  // Height of the content at `width`.
  int contentHeight(int width) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void environmentChanged() override;

 private:
  PersonCardAnchor* anchor_;
  QWidget* scroll_ = nullptr;  // a QScrollArea holding body_
  QWidget* body_ = nullptr;
  KitButton* message_ = nullptr;
  KitButton* profile_ = nullptr;
  KitButton* retry_ = nullptr;
  KivoBusyBar* busy_ = nullptr;
  bool hovered_ = false;
};

}  // namespace kivo::ui
