#include "features/record_links/record_linked_panel.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/api_transfers.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/business/office_writes.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "features/office_shared/office_text.h"
#include "features/record_links/record_links.h"
#include "ui/kit/app_navigation.h"
#include "ui/kit/card.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/navigator.h"
#include "ui/kit/notices.h"
#include "ui/shell/module_registry.h"
#include "ui/shell/office_feedback.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <kivo/clock.h>

namespace kivo::record_links {

namespace record_panel_detail {

// One entry: its title and subtitle lines, the whole row tappable when the
// entry can be opened, and its unlink button at the end.
class EntryRow : public QWidget {
 public:
  EntryRow(std::function<void()> onTap, QWidget* parent = nullptr) : QWidget(parent), onTap_(std::move(onTap)) {
    if (onTap_) setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (onTap_ && rect().contains(e->position().toPoint())) {
      auto tap = onTap_;
      tap();
    }
  }

 private:
  std::function<void()> onTap_;
};

QString joinNonEmpty(const QStringList& parts, const QString& separator) {
  QStringList kept;
  for (const QString& p : parts)
    if (!p.isEmpty()) kept.append(p);
  return kept.join(separator);
}

}  // namespace record_panel_detail

using record_panel_detail::EntryRow;
using record_panel_detail::joinNonEmpty;

RecordLinkedPanel::RecordLinkedPanel(Session* session, QString targetType, qint64 targetId, Clock* clock,
                                     QWidget* parent)
    : KitWidget(parent),
      session_(session),
      targetType_(std::move(targetType)),
      targetId_(targetId),
      clock_(clock ? clock : (session ? session->clock() : Clock::instance())) {
  writes_ = ui::createOfficeWrites(session, this, clock_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 12, 0, 12);
  outer->setSpacing(0);
  content_ = new QWidget;
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* card = new ui::KivoCard({content_, QMargins(12, 12, 12, 12)});
  card->setObjectName(QStringLiteral("linked-") + targetType_ + u'-' + QString::number(targetId_));
  card_ = card;
  outer->addWidget(card);
  connect(writes_, &OfficeWrites::changed, this, [this] { rebuild(); });
  TranslationsScope::watch(this, [this] { rebuild(); });
  rebuild();
  refreshEnvironment(true);
  load();
}

RecordLinkedPanel::~RecordLinkedPanel() = default;

void RecordLinkedPanel::setExpanded(bool expanded) {
  expanded_ = expanded;
  rebuild();
}

QString RecordLinkedPanel::timelineQuery() const {
  return formQuery({{QStringLiteral("target_type"), targetType_}, {QStringLiteral("target_id"), QString::number(targetId_)}});
}

QCoro::Task<> RecordLinkedPanel::load() {
  QPointer<RecordLinkedPanel> self(this);
  loading_ = true;
  loadError_.clear();
  rebuild();
  QPointer<Session> session = session_;
  try {
    if (!session) throw ApiException::closedClient();
    auto request = session->client()->request(QStringLiteral("/api/v1/links/timeline?") + timelineQuery());
    const QCborMap reply = co_await std::move(request);
    if (self) timeline_ = reply;
  } catch (const ApiException& e) {
    if (self) {
      if (e.status() == 403 || e.status() == 404) hidden_ = true;
      else loadError_ = QStringLiteral("linked.load_failed");
    }
  } catch (const std::exception&) {
    if (self) loadError_ = QStringLiteral("linked.load_failed");
  }
  if (!self) co_return;
  loading_ = false;
  rebuild();
}

bool RecordLinkedPanel::openable(const QCborMap& entry) {
  if (!linkFlag(entry, QStringLiteral("visible"))) return false;
  if (!JsonValues::text(entry, QStringLiteral("url")).isEmpty()) return true;
  const QString type = JsonValues::text(entry, QStringLiteral("source_type"));
  return JsonValues::number(entry, QStringLiteral("source_id")) > 0 &&
         (type == QLatin1String(kMailMessage) || type == QLatin1String(kChatConversation));
}

qint64 RecordLinkedPanel::conversationOf(const QString& url) {
  const QUrlQuery query(QUrl(url).query());
  for (const char* key : {"conversation", "conversationId", "c"}) {
    const QString name = QString::fromLatin1(key);
    if (query.hasQueryItem(name)) return JsonValues::parseWhole(query.queryItemValue(name)).value_or(0);
  }
  return 0;
}

QCoro::Task<> RecordLinkedPanel::open(QCborMap entry) {
  QPointer<RecordLinkedPanel> self(this);
  const QString type = JsonValues::text(entry, QStringLiteral("source_type"));
  const qint64 sourceId = JsonValues::number(entry, QStringLiteral("source_id"));
  const QString url = JsonValues::text(entry, QStringLiteral("url"));
  try {
    if (type == QLatin1String(kMailMessage) && sourceId > 0) {
      ui::ModuleContext context;
      context.session = session_.data();
      context.id = sourceId;
      QWidget* page = ui::ModuleRegistry::instance().create(QStringLiteral("MailScreen"), context);
      if (ui::Navigator* nav = ui::Navigator::of(this)) nav->push(new ui::Route(ui::Route::Kind::Page, page));
      else delete page;
      co_return;
    }
    if (type == QLatin1String(kChatConversation) && sourceId > 0) {
      auto opening = openConversation(sourceId, std::nullopt);
      co_await std::move(opening);
      co_return;
    }
    if (type == QLatin1String(kChatMessage)) {
      const qint64 conversation = conversationOf(url);
      if (conversation > 0) {
        auto opening = openConversation(conversation, sourceId > 0 ? std::optional<qint64>(sourceId) : std::nullopt);
        co_await std::move(opening);
        co_return;
      }
    }
  } catch (const std::exception& e) {
    if (self) writes_->setError(api::errorText(e));
    co_return;
  }
  if (!self || !session_) co_return;
  if (const auto address = api::attachmentUri(url, session_->client()->workspace())) externalOpener()(*address);
}

QCoro::Task<> RecordLinkedPanel::openConversation(qint64 conversationId, std::optional<qint64> messageId) {
  QPointer<RecordLinkedPanel> self(this);
  QPointer<Session> session = session_;
  if (!session) throw ApiException::closedClient();
  auto request = session->client()->request(QStringLiteral("/api/v1/chat/conversations/") + QString::number(conversationId));
  const QCborMap reply = co_await std::move(request);
  const QCborMap conversation = JsonValues::obj(reply, QStringLiteral("conversation"));
  if (!self) co_return;
  const ui::AppNavigationScope* scope = ui::AppNavigationScope::maybeOf(this);
  if (messageId && scope && scope->callbacks().openChatAtMessage) {
    auto openAt = scope->callbacks().openChatAtMessage;
    openAt(conversation, QString::number(*messageId));
    co_return;
  }
  if (scope && scope->callbacks().openForwardedChat) {
    auto openChat = scope->callbacks().openForwardedChat;
    openChat(conversation, QString());
    co_return;
  }
  ui::ModuleContext context;
  context.session = session.data();
  context.record = conversation;
  context.id = conversationId;
  context.messageId = messageId;
  QWidget* page = ui::ModuleRegistry::instance().create(QStringLiteral("ChatScreen"), context);
  if (ui::Navigator* nav = ui::Navigator::of(this)) nav->push(new ui::Route(ui::Route::Kind::Page, page));
  else delete page;
}

QCoro::Task<> RecordLinkedPanel::unlink(QCborMap entry) {
  QPointer<RecordLinkedPanel> self(this);
  const Translations& t = writes_->t();
  const QString message = joinNonEmpty({t(QStringLiteral("linked.unlink.confirm_title")),
                                        JsonValues::text(entry, QStringLiteral("title")),
                                        t(QStringLiteral("linked.unlink.confirm"))},
                                       QStringLiteral("\n\n"));
  auto asking = writes_->confirm(message, {t(QStringLiteral("linked.unlink.action"))});
  const bool confirmed = co_await std::move(asking);
  if (!self || !confirmed) co_return;
  const QString query =
      timelineQuery() + u'&' +
      formQuery({{QStringLiteral("source_type"), JsonValues::text(entry, QStringLiteral("source_type"))},
                 {QStringLiteral("source_id"), JsonValues::text(entry, QStringLiteral("source_id"))}});
  QPointer<OfficeWrites> writes = writes_;
  auto sending = writes->send(QStringLiteral("links/timeline?") + query, {QStringLiteral("DELETE")});
  const std::optional<QCborMap> reply = co_await std::move(sending);
  if (!self) co_return;
  if (reply) {
    writes_->flash(writes_->t()(QStringLiteral("linked.unlink.done")));
    auto reload = load();
    co_await std::move(reload);
    co_return;
  }
  if (writes_->error().isEmpty()) writes_->setError(QStringLiteral("linked.unlink.failed"));
}

void RecordLinkedPanel::rebuild() {
  setVisible(!hidden_);
  if (hidden_) {
    setFixedHeight(0);
    return;
  }
  setMinimumHeight(0);
  setMaximumHeight(QWIDGETSIZE_MAX);
  auto* column = static_cast<QVBoxLayout*>(content_->layout());
  while (QLayoutItem* item = column->takeAt(0)) {
    // Out of the tree at once (a control may be running its own click),
    // deleted once the event ends.
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  const Translations& t = writes_->t();

  // The header: title, count chip, toggle.
  auto* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* title = new ui::Label(t(QStringLiteral("linked.title")));
  title->setTextStyle(theme().text.titleSmall);
  row->addWidget(title, 1);
  const qint64 total = JsonValues::number(timeline_, QStringLiteral("total"));
  if (total > 0) {
    auto* chip = new ui::KitChip({t(QStringLiteral("linked.count"), {{QStringLiteral("count"), total}})});
    chip->setObjectName(QStringLiteral("linked-count"));
    row->addWidget(chip);
  }
  auto* toggle = new ui::KitButton(expanded_ ? QStringLiteral("linked.hide") : QStringLiteral("linked.show"),
                                   ui::KitButton::Variant::Text);
  toggle->setObjectName(QStringLiteral("linked-toggle"));
  connect(toggle, &QAbstractButton::clicked, this, [this] { setExpanded(!expanded_); });
  row->addWidget(toggle);
  column->addWidget(header);

  // The write feedback shows whether expanded or not.
  column->addWidget(new ui::OfficeFeedback(writes_, nullptr, clock_));

  if (expanded_) {
    if (loading_) column->addWidget(new ui::KivoBusyBar(nullptr, clock_));
    if (!loadError_.isEmpty()) {
      auto* notice = new ui::Notice({loadError_, ui::NoticeTone::warning, [this] { load(); }});
      notice->setObjectName(QStringLiteral("linked-error"));
      column->addWidget(notice);
    }
    const QList<QCborMap> entries = JsonValues::list(timeline_, QStringLiteral("entries"));
    const ui::TextStyle small = theme().text.bodySmall;
    if (!loading_ && loadError_.isEmpty() && entries.isEmpty()) {
      auto* none = new ui::Label(t(QStringLiteral("linked.none")));
      none->setObjectName(QStringLiteral("linked-none"));
      none->setWordWrap(true);
      none->setTextStyle(small);
      column->addWidget(none);
    }
    for (const QCborMap& entry : entries) {
      const bool visible = linkFlag(entry, QStringLiteral("visible"));
      const QString sourceType = JsonValues::text(entry, QStringLiteral("source_type"));
      const QString sourceId = JsonValues::text(entry, QStringLiteral("source_id"));
      std::function<void()> onTap;
      if (openable(entry)) onTap = [this, entry] { open(entry); };
      auto* rowView = new EntryRow(onTap);
      rowView->setObjectName(QStringLiteral("linked-entry-") + JsonValues::text(entry, QStringLiteral("kind")) + u'-' +
                             sourceType + u'-' + sourceId);
      auto* line = new QHBoxLayout(rowView);
      line->setContentsMargins(0, 4, 0, 4);
      line->setSpacing(8);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      auto* entryTitle = new ui::Label(
          visible ? joinNonEmpty({JsonValues::text(entry, QStringLiteral("title")),
                                  JsonValues::text(entry, QStringLiteral("type_label"))},
                                 QStringLiteral(" · "))
                  : t(QStringLiteral("linked.restricted_source")));
      entryTitle->setObjectName(QStringLiteral("linked-entry-title"));
      entryTitle->setWordWrap(true);
      entryTitle->setTextStyle(theme().text.bodyMedium);
      if (!visible) {
        QFont italic = entryTitle->font();
        italic.setItalic(true);
        entryTitle->setFont(italic);
      }
      texts->addWidget(entryTitle);
      const QString dateLine = joinNonEmpty(
          {office_shared::officeDate(entry.value(QStringLiteral("occurred_at"))),
           JsonValues::text(entry, QStringLiteral("context_label"))},
          QStringLiteral(" · "));
      const QString subtitle = joinNonEmpty({visible ? JsonValues::text(entry, QStringLiteral("subtitle")) : QString(),
                                             visible ? JsonValues::text(entry, QStringLiteral("snippet")) : QString(),
                                             dateLine},
                                            QStringLiteral("\n"));
      if (!subtitle.isEmpty()) {
        auto* sub = new ui::Label(subtitle);
        sub->setObjectName(QStringLiteral("linked-entry-subtitle"));
        sub->setWordWrap(true);
        sub->setTextStyle(small, tokens().mutedText);
        texts->addWidget(sub);
      }
      line->addLayout(texts, 1);
      if (linkFlag(entry, QStringLiteral("can_unlink"))) {
        auto* remove = new ui::KitButton(QStringLiteral("linked.unlink.action"), ui::KitButton::Variant::Text);
        remove->setObjectName(QStringLiteral("linked-unlink-") + sourceType + u'-' + sourceId);
        remove->setEnabled(!writes_->busy());
        connect(remove, &QAbstractButton::clicked, this, [this, entry] { unlink(entry); });
        line->addWidget(remove, 0, Qt::AlignTop);
      }
      column->addWidget(rowView);
    }
    const qint64 limit = JsonValues::number(timeline_, QStringLiteral("limit"));
    if (!entries.isEmpty() && entries.size() >= limit) {
      auto* latest = new ui::Label(t(QStringLiteral("linked.latest"), {{QStringLiteral("count"), limit}}));
      latest->setObjectName(QStringLiteral("linked-latest"));
      latest->setTextStyle(small);
      column->addWidget(latest);
    }
  }
}

}  // namespace kivo::record_links
