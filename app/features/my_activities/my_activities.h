#pragma once
// "My activities": the sales user's CRM activities (calls, meetings, mails,
// deadlines, follow-ups) across leads, deals and customers, in the
// server's buckets (overdue, today, upcoming, no date) with the recently
// completed ones below. Each can be completed or reopened in place through
// the page's one BusinessWrite, and its subject opened inside the page's own
// navigation stack (`MyActivitiesPage`); the list reloads after every
// successful write and whenever a subject page closes.
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/shell/register_page.h"

#include <QCborMap>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <memory>

namespace kivo {
class BusinessWrite;
class Session;
}  // namespace kivo

namespace kivo::my_activities {

// The glyph of an activity kind ("call", "meeting", "email", "deadline",
// "follow_up"); the default activity glyph for any other.
KIVO_APP_EXPORT QString activityIcon(const QString& type);

// The list view and its state.
class KIVO_APP_EXPORT MyActivities : public ui::KitWidget {
  Q_OBJECT
 public:
  static constexpr QRgb kAccent = 0xFFC15B47;
  static constexpr QRgb kTagColour = 0xFF3268C6;
  // The fixed order of the open buckets.
  static const QStringList& buckets();

  explicit MyActivities(Session* session, QWidget* parent = nullptr);
  ~MyActivities() override;

  // Loads the list; the data is replaced only by a successful reply.
  QCoro::Task<> load();
  // Sends "complete" or "reopen" for one activity, then loads again.
  QCoro::Task<> act(QCborMap activity, QString action);
  // Opens the activity's subject (lead, client or opportunity) over the
  // list; the list loads again when it closes.
  QCoro::Task<> openSubject(QCborMap activity);

  const QCborMap& data() const { return data_; }
  const QString& error() const { return error_; }
  const QString& message() const { return message_; }
  bool loading() const { return loading_; }
  bool writeRunning() const;
  // The view shown now (the page list, or the first-load failure notice).
  QWidget* content() const { return content_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild();
  QWidget* activityRow(const QCborMap& activity, bool done);
  QWidget* bucketSection(const QString& titleKey, const QString& subtitle, const QString& key,
                         const QList<QCborMap>& activities, bool done);

  QPointer<Session> session_;
  QCborMap data_;
  QString error_;
  QString message_;
  bool loading_ = true;
  std::unique_ptr<BusinessWrite> write_;
  QPointer<QWidget> content_;
};

// The page of the sales module's "my-activities" resource: the list as the
// first page of a navigation stack of its own.
class KIVO_APP_EXPORT MyActivitiesPage : public ui::RegisterPage {
  Q_OBJECT
 public:
  explicit MyActivitiesPage(Session* session, QWidget* parent = nullptr);
  MyActivities* list() const;
};

}  // namespace kivo::my_activities
