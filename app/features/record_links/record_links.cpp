#include "features/record_links/record_links.h"

#include "core/api/api_client.h"
#include "core/api/api_transfers.h"
#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/i18n/text.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "ui/kit/controls.h"
#include "ui/kit/divider.h"
#include "ui/kit/input.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/loading.h"
#include "ui/kit/modal.h"
#include "ui/kit/notices.h"
#include "ui/shell/module_registry.h"
#include "ui/shell/page_visibility.h"
#include "ui/theme/icons.h"

#include <QCborArray>
#include <QDesktopServices>
#include <QScrollArea>
#include <QVBoxLayout>
#include <kivo/clock.h>

namespace kivo::record_links {

namespace record_links_detail {

std::function<bool(const QUrl&)>& openerSlot() {
  static std::function<bool(const QUrl&)> opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  return opener;
}

}  // namespace record_links_detail

std::function<bool(const QUrl&)> externalOpener() { return record_links_detail::openerSlot(); }
void setExternalOpener(std::function<bool(const QUrl&)> opener) {
  record_links_detail::openerSlot() = std::move(opener);
}

QString formQuery(const QList<std::pair<QString, QString>>& items) {
  QStringList parts;
  for (const auto& [key, value] : items) {
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(value));
    encoded.replace(QLatin1String("%20"), QLatin1String("+"));
    parts.append(QString::fromLatin1(QUrl::toPercentEncoding(key)) + u'=' + encoded);
  }
  return parts.join(u'&');
}

bool linkFlag(const QCborMap& record, const QString& key) { return JsonValues::flag(record, key); }

// ---- The dialog ----

RecordLinks::RecordLinks(Session* session, QString sourceType, qint64 sourceId, Clock* clock, QWidget* parent)
    : KitWidget(parent),
      session_(session),
      sourceType_(std::move(sourceType)),
      sourceId_(sourceId),
      clock_(clock ? clock : (session ? session->clock() : Clock::instance())) {
  setObjectName(QStringLiteral("record-links"));
  setFixedSize(520, 460);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  text_ = new ui::TextController({}, this);
  ui::KivoInput::Params input;
  input.controller = text_;
  input.hint = i18n::text(QStringLiteral("recordLinks.search"));
  input.autofocus = true;
  input.maxLength = 200;
  input.showCounter = true;
  input.showLabel = false;
  input.key = QStringLiteral("record-links-search");
  input.onChanged = [this](const QString&) { scheduleSearch(); };
  input_ = new ui::KivoInput(input);
  column->addWidget(input_);

  notice_ = new ui::Notice({QString(), ui::NoticeTone::warning, [this] {
                              if (linked_) linked_->reload();
                            }});
  notice_->setObjectName(QStringLiteral("record-links-notice"));
  column->addWidget(notice_);

  busyHolder_ = new QWidget;
  auto* busyColumn = new QVBoxLayout(busyHolder_);
  busyColumn->setContentsMargins(0, 0, 0, 0);
  column->addWidget(busyHolder_);

  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The rows stand on the dialog's own surface.
  scroll->viewport()->setAutoFillBackground(false);
  list_ = new QWidget;
  list_->setObjectName(QStringLiteral("record-links-list"));
  auto* rows = new QVBoxLayout(list_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  scroll->setWidget(list_);
  list_->setAutoFillBackground(false);  // setWidget turned it on
  column->addWidget(scroll, 1);

  if (session_) {
    const QString path = QStringLiteral("/api/v1/links?source_type=") + sourceType_ + QStringLiteral("&source_id=") +
                         QString::number(sourceId_);
    linked_ = new Resource(session_, path, {}, this);
    // Polls only while the dialog is on a visible page.
    ui::followPageVisibility(this, linked_);
    connect(linked_, &Resource::changed, this, [this] { rebuild(); });
    connect(linked_, &Resource::refreshes, this, [this] { rebuild(); });
  }
  rebuild();
  refreshEnvironment(true);
}

RecordLinks::~RecordLinks() {
  // A search in flight changes nothing once the dialog is gone.
  ++generation_;
  if (timer_) timer_->stop();
  if (linked_) linked_->dispose();
}

Resource* RecordLinks::linked() const { return linked_; }

bool RecordLinks::isLinked(const QCborMap& result) const {
  if (!linked_ || !linked_->data()) return false;
  const QCborValue type = result.value(QStringLiteral("target_type"));
  const QString id = JsonValues::text(result, QStringLiteral("target_id"));
  for (const QCborMap& link : JsonValues::list(*linked_->data(), QStringLiteral("links")))
    if (link.value(QStringLiteral("target_type")) == type && JsonValues::text(link, QStringLiteral("target_id")) == id)
      return true;
  return false;
}

void RecordLinks::scheduleSearch() {
  ++generation_;
  if (!timer_) {
    timer_ = clock_->createTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &Timer::timeout, this, [this] { search(); });
  }
  timer_->stop();
  timer_->start(kSearchDelay);
  rebuild();  // the divider follows the text at once
}

QCoro::Task<> RecordLinks::search() {
  QPointer<RecordLinks> self(this);
  const quint64 generation = ++generation_;
  const QString query = text_->text().trimmed();
  if (query.isEmpty()) {
    results_.clear();
    searching_ = false;
    rebuild();
    co_return;
  }
  searching_ = true;
  error_.clear();
  rebuild();
  QPointer<Session> session = session_;
  try {
    if (!session) throw ApiException::closedClient();
    auto request = session->client()->request(QStringLiteral("/api/v1/links/search?q=") +
                                              QString::fromLatin1(QUrl::toPercentEncoding(query)));
    const QCborMap reply = co_await std::move(request);
    if (self && generation == generation_) {
      QList<QCborMap> results;
      for (const QCborValue& v : reply.value(QStringLiteral("results")).toArray())
        results.append(v.isMap() ? v.toMap() : QCborMap());
      results_ = results;
    }
  } catch (const std::exception& e) {
    if (self && generation == generation_) error_ = api::errorText(e);
  }
  if (!self || generation != generation_) co_return;
  searching_ = false;
  rebuild();
}

QCoro::Task<> RecordLinks::change(QCborMap record, bool remove) {
  if (busy_) co_return;
  QPointer<RecordLinks> self(this);
  busy_ = true;
  error_.clear();
  rebuild();
  QPointer<Session> session = session_;
  QPointer<Resource> linked = linked_;
  try {
    if (!session) throw ApiException::closedClient();
    QCborMap body;
    body.insert(QStringLiteral("source_type"), sourceType_);
    body.insert(QStringLiteral("source_id"), sourceId_);
    body.insert(QStringLiteral("target_type"), record.value(QStringLiteral("target_type")));
    body.insert(QStringLiteral("target_id"), record.value(QStringLiteral("target_id")));
    auto write = session->client()->request(QStringLiteral("/api/v1/links"),
                                            remove ? QStringLiteral("DELETE") : QStringLiteral("POST"), body);
    co_await std::move(write);
    if (linked) {
      auto reload = linked->reload();
      co_await std::move(reload);
    }
  } catch (const std::exception& e) {
    if (self) error_ = api::errorText(e);
  }
  if (!self) co_return;
  busy_ = false;
  rebuild();
}

void RecordLinks::openLink(const QCborMap& link) {
  if (!session_) return;
  const auto url = api::attachmentUri(JsonValues::text(link, QStringLiteral("url")), session_->client()->workspace());
  if (url) externalOpener()(*url);
}

void RecordLinks::rebuild() {
  // The notice: the dialog's own failure, else the link list's.
  const QString shown = !error_.isEmpty() ? error_ : (linked_ ? linked_->error() : QString());
  ui::Notice::Params notice = notice_->params();
  notice.message = shown;
  notice_->setParams(notice);
  notice_->setVisible(!shown.isEmpty());

  const bool busy = searching_ || busy_ || (linked_ && linked_->loading());
  if (busy && !busyBar_) {
    busyBar_ = new ui::KivoBusyBar(nullptr, clock_);
    busyHolder_->layout()->addWidget(busyBar_);
  } else if (!busy && busyBar_) {
    delete busyBar_;
  }

  // The rows: a handful of links and one page of search results.
  auto* rows = static_cast<QVBoxLayout*>(list_->layout());
  while (QLayoutItem* item = rows->takeAt(0)) {
    // Out of the tree at once (a control may be running its own click),
    // deleted once the event ends.
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  const QList<QCborMap> links =
      linked_ && linked_->data() ? JsonValues::list(*linked_->data(), QStringLiteral("links")) : QList<QCborMap>();
  for (const QCborMap& link : links) {
    auto* tile = new ui::KitListTile({JsonValues::text(link, QStringLiteral("title")),
                                      JsonValues::text(link, QStringLiteral("subtitle"))});
    tile->setObjectName(QStringLiteral("record-link-") + JsonValues::text(link, QStringLiteral("target_type")) + u'-' +
                        JsonValues::text(link, QStringLiteral("target_id")));
    if (linkFlag(link, QStringLiteral("can_unlink"))) {
      auto* unlink = new ui::KitIconButton({QStringLiteral("link_off"), QStringLiteral("recordLinks.unlink"), {}});
      unlink->setObjectName(QStringLiteral("record-link-unlink"));
      unlink->setEnabled(!busy_);
      connect(unlink, &QAbstractButton::clicked, this, [this, link] { change(link, true); });
      tile->setTrailing(unlink);
    } else {
      auto* icon = new ui::IconView(QStringLiteral("link"));
      tile->setTrailing(icon);
    }
    connect(tile, &QAbstractButton::clicked, this, [this, link] { openLink(link); });
    rows->addWidget(tile);
  }
  if (!text_->text().isEmpty()) {
    auto* divider = new ui::KitDivider;
    divider->setObjectName(QStringLiteral("record-links-divider"));
    rows->addWidget(divider);
  }
  for (const QCborMap& result : results_) {
    QStringList subtitle;
    subtitle << JsonValues::text(result, QStringLiteral("type_label")) << JsonValues::text(result, QStringLiteral("subtitle"));
    auto* tile = new ui::KitListTile({JsonValues::text(result, QStringLiteral("title")), subtitle.join(QStringLiteral(" · "))});
    tile->setObjectName(QStringLiteral("record-result-") + JsonValues::text(result, QStringLiteral("target_type")) +
                        u'-' + JsonValues::text(result, QStringLiteral("target_id")));
    auto* link = new ui::KitButton(QStringLiteral("recordLinks.link"), ui::KitButton::Variant::Text);
    link->setObjectName(QStringLiteral("record-result-link"));
    link->setEnabled(!busy_ && !isLinked(result));
    connect(link, &QAbstractButton::clicked, this, [this, result] { change(result, false); });
    tile->setTrailing(link);
    rows->addWidget(tile);
  }
  rows->addStretch(1);
}

namespace record_links_detail {

QCoro::Task<> showLinkDialog(QWidget* context, Session* session, QString sourceType, qint64 id) {
  const QPointer<Session> guarded(session);
  const std::function<QWidget*()> builder = [guarded, sourceType, id]() -> QWidget* {
    auto* done = new ui::KitButton(QStringLiteral("mail.done"), ui::KitButton::Variant::Filled);
    done->setObjectName(QStringLiteral("record-links-done"));
    auto* body = new RecordLinks(guarded.data(), sourceType, id);
    ui::KivoModal::Params params;
    params.title = i18n::text(QStringLiteral("chat.linkedRecords"));
    params.body = body;
    params.actions = {done};
    params.width = 568;
    auto* modal = new ui::KivoModal(params);
    QObject::connect(done, &QAbstractButton::clicked, modal, [modal] { ui::modal::closeDialog(modal); });
    return modal;
  };
  auto dialog = ui::modal::showKivoDialog(context, builder);
  co_await std::move(dialog);
}

}  // namespace record_links_detail

QCoro::Task<> linkChatRecord(QWidget* context, Session* session, qint64 id, bool conversation) {
  auto task = record_links_detail::showLinkDialog(
      context, session, QString::fromLatin1(conversation ? kChatConversation : kChatMessage), id);
  co_await std::move(task);
}

QCoro::Task<> linkMailRecord(QWidget* context, Session* session, qint64 messageId) {
  auto task = record_links_detail::showLinkDialog(context, session, QString::fromLatin1(kMailMessage), messageId);
  co_await std::move(task);
}

QCoro::Task<> openSignedFile(QWidget* context, Session* session, QString url, QString name) {
  const QPointer<QWidget> view(context);
  const QPointer<Session> guarded(session);
  QString address = url;
  try {
    if (guarded) {
      auto request = guarded->client()->request(QStringLiteral("/api/v1/file-links?") +
                                                formQuery({{QStringLiteral("url"), url}}));
      const QCborMap reply = co_await std::move(request);
      const QString link = JsonValues::text(reply, QStringLiteral("link"));
      if (!link.isEmpty()) address = link;
    }
  } catch (...) {
    // Any failure opens the address as it was given.
  }
  if (!view) co_return;
  ui::ModuleContext arguments;
  arguments.session = guarded.data();
  QCborMap file;
  file.insert(QStringLiteral("direct"), true);
  file.insert(QStringLiteral("url"), address);
  file.insert(QStringLiteral("original_name"), name);
  arguments.record = file;
  arguments.title = name;
  auto viewer = ui::ModuleRegistry::instance().showDialog(view.data(), QStringLiteral("media_viewer.openFileUrl"),
                                                         std::move(arguments));
  co_await std::move(viewer);
}

}  // namespace kivo::record_links
