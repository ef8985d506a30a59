#pragma once
// The IT administrators' console of the workspace VPN: five tabs
// (clusters, servers, assignments, devices, the sessions connected now),
// each a register table over "/api/v1/it/vpn". Writes go through the page's
// OfficeWrites (confirm, feedback rows, flash) and reload the page; the
// cluster, server and assignment dialogs send while they stay open, so a
// refused write keeps what was typed beside its error.
//
// Loads are numbered (`loadSeq`): an answer of a load that a newer one
// replaced, or that ends after the page went, changes nothing. The filter
// of the assignments and devices tabs loads 300 ms after the last
// keystroke, on the session's clock.
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/kit/page_header.h"

#include <QCborMap>
#include <QCborValue>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

namespace kivo {
class Clock;
class OfficeWrites;
class Session;
class Timer;
class Translations;
}  // namespace kivo
namespace kivo::ui {
class KitButton;
class KitChip;
class KivoAppBar;
class KivoInput;
class KivoPageList;
class TextController;
}  // namespace kivo::ui
namespace kivo::office_shared {
class OfficeTable;
}

namespace kivo::it_vpn_admin {

// The texts of the console's tables, apart from the widgets.
namespace vpn_admin {
// The tabs in their order.
KIVO_APP_EXPORT const QStringList& tabs();
// Traffic: the value read as a number (0 when missing or not numeric) in
// B, KB, MB or GB (1024 steps), one decimal above bytes.
KIVO_APP_EXPORT QString bytes(const QCborValue& value);
// A time of the server as the registers show it, or "it.vpn.never".
KIVO_APP_EXPORT QString ago(const QCborValue& value, const Translations& t);
// The columns of a tab: key and label key, in order.
KIVO_APP_EXPORT QList<QPair<QString, QString>> columns(const QString& tab);
// The text of one cell.
KIVO_APP_EXPORT QString cellText(const QString& tab, const QCborMap& row, const QString& column, const Translations& t);
// The empty text's key of a tab under a filter.
KIVO_APP_EXPORT QString emptyKey(const QString& tab, const QString& query);
// Whether the tab has a filter field.
KIVO_APP_EXPORT bool filtered(const QString& tab);
// The path of a tab's rows ("q" with the trimmed filter, never for
// sessions); empty for the tabs read from the overview.
KIVO_APP_EXPORT QString rowsPath(const QString& tab, const QString& query);
// A record id as one percent-encoded path segment.
KIVO_APP_EXPORT QString segment(const QCborMap& row);
}  // namespace vpn_admin

class KIVO_APP_EXPORT VpnAdminPage : public ui::KitWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kFilterDelay{300};

  VpnAdminPage(Session* session, QList<ui::KivoCrumb> breadcrumbs, QWidget* parent = nullptr);
  ~VpnAdminPage() override;

  // State, as the page shows it.
  const QString& tab() const { return tab_; }
  const QString& query() const { return query_; }
  const QString& loadError() const { return loadError_; }
  bool loading() const { return loading_; }
  int loadSeq() const { return loadSeq_; }
  const QCborMap& overview() const { return overview_; }
  // The bar's action of the tab (null on the other tabs).
  ui::KitButton* newClusterButton() const;
  ui::KitButton* assignButton() const;
  const QList<QCborMap>& rows() const { return rows_; }
  QList<QCborMap> clusters() const;
  QList<QCborMap> servers() const;
  OfficeWrites* writes() const { return writes_; }
  office_shared::OfficeTable* table() const;

  // Loads the overview and the tab's rows.
  QCoro::Task<> load();
  // Shows another tab (the filter and the rows emptied first).
  void select(const QString& tab);
  // The filter as typed: loads after the delay.
  void setQuery(const QString& text);
  // The row actions.
  QCoro::Task<> editCluster(std::optional<QCborMap> cluster = std::nullopt);
  QCoro::Task<> editServer(QCborMap row);
  void openServer(const QCborMap& row);
  QCoro::Task<> assign();
  QCoro::Task<> run(QString path, QString method, QString message, QString confirmLabel, QString doneKey);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  // Sends one dialog's record; the error text to show in the dialog, or
  // empty once saved (the page then flashes `doneKey` and reloads).
  static QCoro::Task<QString> sendFromDialog(QPointer<VpnAdminPage> page, QString path, QString method,
                                             QCborMap body, QString doneKey);
  void buildControls();
  void rebuild();
  void refreshControls();
  QWidget* buildTable();
  void act(const QCborMap& row, const QString& actionId);

  QPointer<Session> session_;
  QList<ui::KivoCrumb> breadcrumbs_;
  Clock* clock_ = nullptr;
  OfficeWrites* writes_ = nullptr;
  QString tab_ = QStringLiteral("clusters");
  QString query_;
  QString loadError_;
  QCborMap overview_;
  QList<QCborMap> rows_;
  bool loading_ = true;
  Timer* debounce_ = nullptr;
  int loadSeq_ = 0;

  ui::KivoAppBar* bar_ = nullptr;
  QPointer<ui::KitButton> newCluster_;
  QPointer<ui::KitButton> assign_;
  ui::KivoPageList* list_ = nullptr;
  QList<ui::KitChip*> chips_;
  ui::TextController* filterText_ = nullptr;
  ui::KivoInput* filter_ = nullptr;
  QWidget* content_ = nullptr;
  QPointer<office_shared::OfficeTable> table_;
};

}  // namespace kivo::it_vpn_admin
