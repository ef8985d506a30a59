#include "features/my_activities/my_activities.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/api/api_client.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/business/business_write.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "features/crm/crm_panels.h"
#include "features/finance/finance_documents.h"
#include "features/finance/finance_sections.h"
#include "features/procurement/procurement_widgets.h"
#include "ui/kit/centered.h"
#include "ui/kit/controls.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/kit/page_list.h"
#include "ui/shell/module_registry.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

namespace kivo::my_activities {

namespace my_activities_detail {

const QString kMyActivitiesPath = QStringLiteral("/api/v1/sales/crm/my-activities");

bool linkedSubject(const QString& kind) {
  return kind == QLatin1String("lead") || kind == QLatin1String("client") || kind == QLatin1String("opportunity");
}

void dropContent(QWidget* content) {
  if (!content) return;
  // Out of the tree at once (a control may be running its own click),
  // deleted once the event ends.
  content->hide();
  content->setParent(nullptr);
  content->deleteLater();
}

}  // namespace my_activities_detail

using namespace my_activities_detail;

QString activityIcon(const QString& type) {
  if (type == QLatin1String("call")) return QStringLiteral("call");
  if (type == QLatin1String("meeting")) return QStringLiteral("groups");
  if (type == QLatin1String("email")) return QStringLiteral("mail");
  if (type == QLatin1String("deadline")) return QStringLiteral("alarm");
  if (type == QLatin1String("follow_up")) return QStringLiteral("reply");
  return QStringLiteral("task_alt");
}

const QStringList& MyActivities::buckets() {
  static const QStringList order{QStringLiteral("overdue"), QStringLiteral("today"), QStringLiteral("upcoming"),
                                 QStringLiteral("undated")};
  return order;
}

MyActivities::MyActivities(Session* session, QWidget* parent)
    : KitWidget(parent), session_(session), write_(std::make_unique<BusinessWrite>()) {
  setObjectName(QStringLiteral("my-activities"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  TranslationsScope::watch(this, [this] { rebuild(); });
  refreshEnvironment(true);
  rebuild();
  load();
}

MyActivities::~MyActivities() = default;

bool MyActivities::writeRunning() const { return write_->running(); }

QCoro::Task<> MyActivities::load() {
  if (!session_ || session_->isClosed()) co_return;
  QPointer<MyActivities> self(this);
  loading_ = true;
  error_.clear();
  rebuild();
  try {
    auto request = session_->client()->request(kMyActivitiesPath);
    const QCborMap reply = co_await std::move(request);
    if (!self) co_return;
    self->data_ = reply;
  } catch (const std::exception& error) {
    if (!self) co_return;
    self->error_ = api::errorText(error);
  }
  self->loading_ = false;
  self->rebuild();
}

QCoro::Task<> MyActivities::act(QCborMap activity, QString action) {
  if (!session_ || session_->isClosed()) co_return;
  QPointer<MyActivities> self(this);
  message_.clear();
  const QString path = kMyActivitiesPath + u'/' +
                       QString::number(JsonValues::number(activity, QStringLiteral("id"))) + u'/' + action;
  // The write outlives the page if it has to; its state is shared.
  try {
    auto run = write_->run(*session_->client(), path);
    rebuild();
    co_await std::move(run);
    if (!self) co_return;
    auto reload = self->load();
    co_await std::move(reload);
    co_return;
  } catch (const std::exception& error) {
    if (!self) co_return;
    self->message_ =
        self->write_->uncertain() ? QStringLiteral("myActivities.uncertain") : api::errorText(error);
  }
  self->rebuild();
}

QCoro::Task<> MyActivities::openSubject(QCborMap activity) {
  const QString kind = JsonValues::text(activity, QStringLiteral("subject_key"));
  QString name;
  if (kind == QLatin1String("lead")) name = QStringLiteral("LeadView");
  else if (kind == QLatin1String("client")) name = QStringLiteral("CustomerView");
  else if (kind == QLatin1String("opportunity")) name = QStringLiteral("OpportunityView");
  ui::Navigator* navigator = ui::Navigator::of(this);
  if (name.isEmpty() || !navigator) co_return;
  ui::ModuleContext context;
  context.session = session_;
  context.id = JsonValues::number(activity, QStringLiteral("subject_id"));
  QWidget* page = ui::ModuleRegistry::instance().create(name, context);
  QPointer<MyActivities> self(this);
  auto pushed = navigator->pushForResult(new ui::Route(ui::Route::Kind::Page, page, name));
  co_await std::move(pushed);
  if (!self) co_return;
  auto reload = self->load();
  co_await std::move(reload);
}

QWidget* MyActivities::activityRow(const QCborMap& activity, bool done) {
  const Translations& t = TranslationsScope::of(this);
  const ui::Theme& th = theme();
  const QString id = QString::number(JsonValues::number(activity, QStringLiteral("id")));
  const QString type = JsonValues::text(activity, QStringLiteral("type"));
  QString typeLabel = JsonValues::text(activity, QStringLiteral("type_label"));
  if (typeLabel.isEmpty()) typeLabel = type;

  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("activity-") + id);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 6, 0, 6);
  line->setSpacing(12);
  auto* icon = new ui::IconView(activityIcon(type), 16, th.scheme.onSurfaceVariant, row);
  icon->setToolTip(typeLabel);
  icon->setObjectName(QStringLiteral("activity-icon-") + id);
  line->addWidget(icon, 0, Qt::AlignTop);

  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* title = new ui::Label(JsonValues::text(activity, QStringLiteral("title")), row);
  title->setObjectName(QStringLiteral("activity-title-") + id);
  title->setWordWrap(true);
  QFont titleFont = ui::Theme::font(14, 500);
  titleFont.setStrikeOut(done);
  title->setFont(titleFont);
  title->setTextColor(done ? th.scheme.onSurfaceVariant : th.scheme.onSurface);
  column->addWidget(title);

  auto* parts = new QWidget(row);
  auto* flow = new ui::FlowLayout(parts, 8, 4);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->setCrossAlignment(ui::FlowLayout::RunAlignment::Center);
  QString when;
  if (done) {
    QCborMap a;
    a.insert(QStringLiteral("when"), crm_panels::crmWhen(JsonValues::text(activity, QStringLiteral("done_at"))));
    when = t(QStringLiteral("myActivities.doneAt"), a);
  } else if (activity.value(QStringLiteral("due_at")).isNull() || activity.value(QStringLiteral("due_at")).isUndefined()) {
    when = t(QStringLiteral("myActivities.noDueDate"));
  } else {
    when = crm_panels::crmWhen(JsonValues::text(activity, QStringLiteral("due_at")),
                               JsonValues::flag(activity, QStringLiteral("has_due_time")));
  }
  auto* whenLabel = new ui::Label(when, parts);
  whenLabel->setObjectName(QStringLiteral("activity-when-") + id);
  const bool overdue = !done && JsonValues::flag(activity, QStringLiteral("is_overdue"));
  whenLabel->setFont(ui::Theme::font(12, overdue ? 600 : 400));
  whenLabel->setTextColor(overdue ? QColor::fromRgba(kAccent) : th.scheme.onSurfaceVariant);
  flow->addWidget(whenLabel);

  const QString subject = JsonValues::text(activity, QStringLiteral("subject_label"));
  const QString kind = JsonValues::text(activity, QStringLiteral("subject_key"));
  if (!subject.isEmpty()) {
    if (linkedSubject(kind)) {
      ui::KitButton::Params p;
      p.variant = ui::KitButton::Variant::Text;
      p.label = subject;
      p.link = true;
      p.foreground = th.scheme.primary;
      auto* link = new ui::KitButton(p, parts);
      link->setObjectName(QStringLiteral("activity-subject-") + id);
      QPointer<MyActivities> self(this);
      connect(link, &QAbstractButton::clicked, this, [self, activity] {
        if (self) self->openSubject(activity);
      });
      flow->addWidget(link);
    } else {
      auto* plain = new ui::Label(subject, parts);
      plain->setObjectName(QStringLiteral("activity-subject-") + id);
      plain->setFont(ui::Theme::font(12));
      plain->setTextColor(th.scheme.onSurfaceVariant);
      flow->addWidget(plain);
    }
  }
  if (!kind.isEmpty()) {
    const QString key = QStringLiteral("myActivities.subject.") + kind;
    auto* tag = new procurement::ProcurementTag(t.has(key) ? t(key) : kind, QColor::fromRgba(kTagColour), parts);
    tag->setObjectName(QStringLiteral("activity-tag-") + id);
    flow->addWidget(tag);
  }
  const QString contact = JsonValues::text(activity, QStringLiteral("contact"));
  if (!contact.isEmpty()) {
    QCborMap a;
    a.insert(QStringLiteral("name"), contact);
    auto* with = new ui::Label(t(QStringLiteral("myActivities.withContact"), a), parts);
    with->setFont(ui::Theme::font(12));
    with->setTextColor(th.scheme.onSurfaceVariant);
    flow->addWidget(with);
  }
  column->addWidget(parts);
  const QString outcome = JsonValues::text(activity, QStringLiteral("outcome"));
  if (done && !outcome.isEmpty()) {
    auto* result = new ui::Label(outcome, row);
    result->setObjectName(QStringLiteral("activity-outcome-") + id);
    result->setWordWrap(true);
    result->setFont(ui::Theme::font(12));
    result->setTextColor(th.scheme.onSurfaceVariant);
    column->addWidget(result);
  }
  line->addLayout(column, 1);

  const QString action = done ? QStringLiteral("reopen") : QStringLiteral("complete");
  auto* button = new ui::KitButton(done ? QStringLiteral("myActivities.reopen") : QStringLiteral("myActivities.complete"),
                                   done ? ui::KitButton::Variant::Text : ui::KitButton::Variant::Outlined, row);
  button->setObjectName((done ? QStringLiteral("activity-reopen-") : QStringLiteral("activity-complete-")) + id);
  button->setEnabled(!write_->running());
  QPointer<MyActivities> self(this);
  connect(button, &QAbstractButton::clicked, this, [self, activity, action] {
    if (self) self->act(activity, action);
  });
  line->addWidget(button, 0, Qt::AlignTop);
  return row;
}

QWidget* MyActivities::bucketSection(const QString& titleKey, const QString& subtitle, const QString& key,
                                     const QList<QCborMap>& activities, bool done) {
  const Translations& t = TranslationsScope::of(this);
  auto* rows = new QWidget;
  auto* column = new QVBoxLayout(rows);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  for (const QCborMap& activity : activities) column->addWidget(activityRow(activity, done));
  auto* section = new finance::FinanceSection({t(titleKey), subtitle, rows, nullptr});
  section->setObjectName(key);
  return section;
}

void MyActivities::rebuild() {
  const Translations& t = TranslationsScope::of(this);
  const ui::Theme& th = theme();
  dropContent(content_);
  QWidget* content = nullptr;
  if (!error_.isEmpty() && data_.isEmpty()) {
    // The first load failed: only the notice with its retry.
    ui::Notice::Params p;
    p.message = error_;
    QPointer<MyActivities> self(this);
    p.onRetry = [self] {
      if (self) self->load();
    };
    auto* notice = new ui::Notice(p);
    notice->setObjectName(QStringLiteral("my-activities-error"));
    auto* holder = new QWidget;
    auto* v = new QVBoxLayout(holder);
    v->addStretch(1);
    v->addWidget(new ui::KivoCentered({notice, 560}));
    v->addStretch(2);
    content = holder;
  } else {
    QList<QWidget*> children;
    auto* header = new QWidget;
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 14);
    headerColumn->setSpacing(4);
    auto* title = new ui::Label(t(QStringLiteral("myActivities.title")), header);
    title->setObjectName(QStringLiteral("my-activities-title"));
    title->setTextStyle(th.text.titleLarge, th.scheme.onSurface);
    auto* hint = new ui::Label(t(QStringLiteral("myActivities.hint")), header);
    hint->setWordWrap(true);
    hint->setFont(ui::Theme::font(12));
    hint->setTextColor(th.scheme.onSurfaceVariant);
    headerColumn->addWidget(title);
    headerColumn->addWidget(hint);
    children << header;
    if (loading_) {
      auto* busy = new ui::KivoBusyBar(nullptr, session_ ? session_->clock() : nullptr);
      busy->setObjectName(QStringLiteral("my-activities-busy"));
      children << busy;
    }
    if (!message_.isEmpty()) {
      auto* notice = new finance::FinanceNotice(finance_documents::financeMessage(message_, t), true);
      notice->setObjectName(QStringLiteral("my-activities-message"));
      children << notice;
    }
    const QList<QCborMap> doneList = JsonValues::list(data_, QStringLiteral("done"));
    if (!loading_ && JsonValues::number(data_, QStringLiteral("open_count")) == 0 && doneList.isEmpty()) {
      auto* empty = new ui::EmptyState({t(QStringLiteral("myActivities.empty")), t(QStringLiteral("myActivities.emptyHint")),
                                        activityIcon(QString())});
      empty->setObjectName(QStringLiteral("my-activities-empty"));
      children << empty;
    }
    for (const QString& bucket : buckets()) {
      const QList<QCborMap> list = JsonValues::list(data_, bucket);
      if (list.isEmpty()) continue;
      QCborMap a;
      a.insert(QStringLiteral("count"), QString::number(list.size()));
      children << bucketSection(QStringLiteral("myActivities.bucket.") + bucket, t(QStringLiteral("myActivities.count"), a),
                                QStringLiteral("activities-") + bucket, list, false);
    }
    if (!doneList.isEmpty())
      children << bucketSection(QStringLiteral("myActivities.recentlyDone"), t(QStringLiteral("myActivities.recentlyDoneHint")),
                                QStringLiteral("activities-done"), doneList, true);
    content = new ui::KivoPageList({children, QMargins(24, 24, 24, 24)});
  }
  content->setObjectName(content->objectName().isEmpty() ? QStringLiteral("my-activities-content") : content->objectName());
  layout()->addWidget(content);
  content_ = content;
}

void MyActivities::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ui::theme::pageCanvas(this));
}

MyActivitiesPage::MyActivitiesPage(Session* session, QWidget* parent)
    : RegisterPage([guarded = QPointer<Session>(session)] { return new MyActivities(guarded.data()); }, parent) {
  setObjectName(QStringLiteral("my-activities-page"));
}

MyActivities* MyActivitiesPage::list() const { return qobject_cast<MyActivities*>(firstPage()); }

}  // namespace kivo::my_activities
