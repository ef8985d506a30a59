#pragma once
// The dialogs of the VPN console. `ClusterDialog` makes or edits a cluster
// (name, country, description, member servers, active flag); `AssignDialog`
// lets one person connect to a cluster or a single server, searching people
// on the server as the administrator types (300 ms after the last
// keystroke, answers of older searches dropped).
//
// Both check their input and build the request body. With a `save` step
// they send while they stay open and busy, close once it succeeds and keep
// every input beside the step's error text ("vpn-dialog-error") when it
// fails; without one they close with the body and the opener sends.
#include "app_export.h"
#include "ui/kit/modal.h"

#include <QCborMap>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace kivo {
class Clock;
class Session;
class Timer;
}  // namespace kivo
namespace kivo::ui {
class KitButton;
class KitListTile;
class KivoBusyBar;
class KivoInput;
class KivoSelectFormField;
class Label;
class Notice;
class TextController;
}  // namespace kivo::ui

namespace kivo::it_vpn_admin {

// Sends a dialog's body: an error text to show, or empty once saved.
using VpnDialogSave = std::function<QCoro::Task<QString>(QCborMap body)>;

class KIVO_APP_EXPORT ClusterDialog : public ui::KivoModal {
  Q_OBJECT
 public:
  static constexpr int kWidth = 520;
  // `cluster`: the row being edited, none for a new cluster; `servers`: the
  // VPN server rows of the page.
  ClusterDialog(std::optional<QCborMap> cluster, QList<QCborMap> servers, VpnDialogSave save = {},
                QWidget* parent = nullptr);
  ~ClusterDialog() override;

  // The request body the fields give now.
  QCborMap body() const;
  const QSet<qint64>& picked() const { return picked_; }
  bool tried() const { return tried_; }

 private:
  QCoro::Task<> submit();
  void retranslate();
  void refresh();

  std::optional<QCborMap> cluster_;
  QList<QCborMap> servers_;
  VpnDialogSave save_;
  QSet<qint64> picked_;
  bool active_ = true;
  bool tried_ = false;
  bool saving_ = false;
  QString saveError_;
  ui::TextController* name_ = nullptr;
  ui::TextController* country_ = nullptr;
  ui::TextController* description_ = nullptr;
  ui::Notice* error_ = nullptr;
  ui::KivoInput* nameInput_ = nullptr;
  ui::KivoInput* countryInput_ = nullptr;
  ui::KivoInput* descriptionInput_ = nullptr;
  ui::Label* nameHint_ = nullptr;
  ui::Label* nameError_ = nullptr;
  ui::Label* serversHeading_ = nullptr;
  ui::Label* noServers_ = nullptr;
  QList<ui::KitListTile*> serverRows_;
  ui::KitListTile* activeRow_ = nullptr;
  ui::KitButton* cancel_ = nullptr;
  ui::KitButton* saveButton_ = nullptr;
};

class KIVO_APP_EXPORT AssignDialog : public ui::KivoModal {
  Q_OBJECT
 public:
  static constexpr int kWidth = 480;
  static constexpr std::chrono::milliseconds kSearchDelay{300};
  AssignDialog(Session* session, QList<QCborMap> clusters, QList<QCborMap> servers, VpnDialogSave save = {},
               QWidget* parent = nullptr);
  ~AssignDialog() override;

  // The request body, or none while the person or the target is missing.
  std::optional<QCborMap> body() const;
  const QList<QCborMap>& results() const { return results_; }
  const std::optional<QCborMap>& person() const { return person_; }
  const QString& target() const { return target_; }
  bool searching() const { return searching_; }
  int findSeq() const { return findSeq_; }

  // Searches people for the search text now (the debounce's end).
  QCoro::Task<> find();

 private:
  QCoro::Task<> submit();
  void pick(const QCborMap& person);
  void retranslate();
  void refresh();
  void refreshPeople();
  void refreshTarget();

  QPointer<Session> session_;
  Clock* clock_ = nullptr;
  QList<QCborMap> clusters_;
  QList<QCborMap> servers_;
  VpnDialogSave save_;
  ui::TextController* search_ = nullptr;
  Timer* debounce_ = nullptr;
  QList<QCborMap> results_;
  std::optional<QCborMap> person_;
  QString target_;
  bool searching_ = false;
  bool tried_ = false;
  bool saving_ = false;
  QString error_;
  QString saveError_;
  int findSeq_ = 0;

  ui::Notice* saveNotice_ = nullptr;
  ui::KivoInput* searchInput_ = nullptr;
  ui::Label* personError_ = nullptr;
  ui::KivoBusyBar* busy_ = nullptr;
  ui::Label* searchError_ = nullptr;
  QWidget* resultsBox_ = nullptr;
  QWidget* pickedRow_ = nullptr;
  ui::Label* pickedName_ = nullptr;
  ui::KivoSelectFormField* targetField_ = nullptr;
  ui::KitButton* cancel_ = nullptr;
  ui::KitButton* saveButton_ = nullptr;
};

}  // namespace kivo::it_vpn_admin
