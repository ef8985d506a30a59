#include "features/chat/read_receipts_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <kivo/clock.h>

#include "core/api/json_values.h"
#include "core/chat/read_receipts.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/refresh/resource.h"
#include "core/refresh/resource_update.h"
#include "core/session/session.h"
#include "features/chat/chat_hover_card.h"
#include "ui/kit/app_navigation.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/modal.h"
#include "ui/kit/table_lazy.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

namespace kivo::features {

namespace rr = chat::read_receipts;

namespace read_receipts_view_detail {

QString tr(const QString& key, const QCborMap& arguments = {}) { return Translations::current()(key, arguments); }

// "avatar_url", else "src" when the key is absent or null.
QString avatarOf(const QCborMap& row) {
  const QCborValue url = row.value(QStringLiteral("avatar_url"));
  if (url.isUndefined() || url.isNull()) return JsonValues::text(row, QStringLiteral("src"));
  return JsonValues::text(row, QStringLiteral("avatar_url"));
}

}  // namespace read_receipts_view_detail

namespace rrv = read_receipts_view_detail;

// ---- ReadStatusContent

ReadStatusContent::ReadStatusContent(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("read-status-content"));
  const rr::ReadGroups groups =
      rr::readGroups(params_.rows, params_.messageId, params_.excludedUserId, params_.inThread);
  seen_ = int(groups.seen.size());
  total_ = groups.total();
  items_ = rr::readItems(groups);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto onClose = params_.onClose;
  header_ = chat_cards::header(
      QStringLiteral("chat.readStatus"),
      rrv::tr(QStringLiteral("chat.readReceipts.summary"),
              QCborMap{{QStringLiteral("seen"), seen_}, {QStringLiteral("total"), total_}}),
      QStringLiteral("chat.readReceipts.close"), QStringLiteral("read-status-close"),
      [onClose] {
        if (onClose) onClose();
      },
      &summary_, &close_);
  layout->addWidget(header_);
  if (items_.isEmpty()) {
    empty_ = chat_cards::centredText(rrv::tr(QStringLiteral("chat.readReceipts.empty")));
    empty_->setObjectName(QStringLiteral("read-status-empty"));
    layout->addWidget(empty_);
    return;
  }
  list_ = new ui::KivoLazyColumn;
  list_->setObjectName(QStringLiteral("read-status-list"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->viewport()->setAutoFillBackground(false);
  list_->setContentMargins(QMargins(0, 4, 0, 8));
  list_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  list_->setBuilder([this](int index, int width) { return buildItem(index, width); });
  list_->setCount(int(items_.size()));
  layout->addWidget(list_, 1);
  refreshEnvironment(true);
}

QWidget* ReadStatusContent::buildItem(int index, int) const {
  if (index < 0 || index >= items_.size()) return nullptr;
  const rr::ReadItem& item = items_[index];
  if (item.heading) {
    QWidget* heading = chat_cards::listHeading(rrv::tr(item.headingKey, QCborMap{{QStringLiteral("count"), item.count}}));
    heading->setObjectName(item.seen || item.headingKey.endsWith(QStringLiteral("seenCount"))
                               ? QStringLiteral("read-status-heading-seen")
                               : QStringLiteral("read-status-heading-not-yet"));
    return heading;
  }
  const qint64 id = rr::readerId(item.row);
  ui::IconView* check = nullptr;
  if (item.seen) {
    // The icon of the receipt when everybody has seen the message.
    check = new ui::IconView(QStringLiteral("done_all"), 18, theme().scheme.primary);
    check->setObjectName(QStringLiteral("read-status-seen"));
  }
  QWidget* row = chat_cards::personRow(params_.session, id, JsonValues::text(item.row, QStringLiteral("name")),
                                       rrv::avatarOf(item.row), check);
  row->setObjectName(QStringLiteral("read-status-row-") + QString::number(id));
  return row;
}

void ReadStatusContent::environmentChanged() {
  updateGeometry();
  update();
}

int ReadStatusContent::heightForWidth(int width) const {
  int h = chat_cards::heightAt(header_, width);
  if (empty_) h += chat_cards::heightAt(empty_, width);
  if (list_) h += listHeight(width);
  return h;
}

int ReadStatusContent::listHeight(int width) const {
  // Measured on one heading and one row (the list builds only what is in
  // view, and its own estimates come later): every row has the same height
  // but for a long name, which the list measures when it builds it.
  if (measuredWidth_ != width) {
    measuredWidth_ = width;
    headingHeight_ = rowHeight_ = 0;
    for (int i = 0; i < items_.size() && (!headingHeight_ || !rowHeight_); ++i) {
      int& slot = items_[i].heading ? headingHeight_ : rowHeight_;
      if (slot) continue;
      std::unique_ptr<QWidget> probe(buildItem(i, width));
      slot = chat_cards::heightAt(probe.get(), width);
    }
  }
  int headings = 0;
  for (const rr::ReadItem& item : items_) headings += item.heading ? 1 : 0;
  // The list's own margins: 4 above, 8 below.
  return headings * headingHeight_ + int(items_.size() - headings) * rowHeight_ + 4 + 8;
}

QSize ReadStatusContent::sizeHint() const {
  const int w = std::max(KitWidget::sizeHint().width(), 300);
  return {w, heightForWidth(w)};
}

// ---- ReadStatusPanel

ReadStatusPanel::ReadStatusPanel(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("read-status-panel"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  redraw();
  refreshEnvironment(true);
}

ReadStatusPanel::~ReadStatusPanel() {
  if (resource_) resource_->dispose();
}

Resource* ReadStatusPanel::resource() const { return resource_.data(); }

void ReadStatusPanel::showEvent(QShowEvent* event) {
  KitWidget::showEvent(event);
  ensureResource();
}

void ReadStatusPanel::ensureResource() {
  if (resource_ || !params_.session) return;
  ResourceOptions options;
  QPointer<ReadStatusPanel> self(this);
  options.visibleWhen = [self]() -> std::optional<bool> {
    return self && ui::app_navigation::appPageVisible(self);
  };
  resource_ = new Resource(params_.session, rr::statusPath(params_.conversationId, params_.threadParentId), options,
                           this);
  // Redrawn on what can be seen: new rows or a new state (an equal reply
  // keeps the list and its scroll position).
  connect(resource_, &Resource::changed, this, &ReadStatusPanel::redraw);
  if (params_.threadParentId) {
    // The thread's readers follow the conversation's read-state notices too.
    const QString conversationStatus = rr::statusPath(params_.conversationId, std::nullopt);
    connect(params_.session, &Session::resourceUpdates, this, [this, conversationStatus](const ResourceUpdate& update) {
      if (resource_ && update.affects(conversationStatus)) resource_->reload();
    });
  }
  redraw();
}

void ReadStatusPanel::redraw() {
  State next = State::Loading;
  // Any error shows the unavailable view, older rows at hand or not.
  if (resource_ && !resource_->loading())
    next = resource_->error().isEmpty() ? State::Loaded : State::Unavailable;
  if (shown_ && next == state_ && next != State::Loaded) return;
  if (shown_) {
    shown_->hide();
    shown_->deleteLater();
  }
  content_ = nullptr;
  state_ = next;
  QWidget* made = nullptr;
  auto onClose = params_.onClose;
  const auto close = [onClose] {
    if (onClose) onClose();
  };
  switch (next) {
    case State::Loading: {
      made = new QWidget;
      made->setObjectName(QStringLiteral("read-status-loading"));
      made->setFixedHeight(160);
      auto* box = new QVBoxLayout(made);
      box->setContentsMargins(48, 0, 48, 0);
      box->addWidget(new ui::KivoBusyBar(made, params_.session ? params_.session->clock() : nullptr));
      break;
    }
    case State::Unavailable: {
      made = new QWidget;
      made->setObjectName(QStringLiteral("read-status-unavailable"));
      auto* box = new QVBoxLayout(made);
      box->setContentsMargins(16, 16, 16, 12);
      box->setSpacing(8);
      ui::Label* text = chat_cards::centredText(rrv::tr(QStringLiteral("chat.readReceipts.unavailable")));
      box->addWidget(text);
      auto* buttons = new QHBoxLayout;
      buttons->addStretch(1);
      auto* retry = new ui::KitButton(QStringLiteral("chat.readReceipts.tryAgain"), ui::KitButton::Variant::Text);
      retry->setObjectName(QStringLiteral("read-status-retry"));
      QPointer<Resource> resource = resource_;
      connect(retry, &QAbstractButton::clicked, this, [resource] {
        if (resource) resource->reload();
      });
      auto* closeButton = new ui::KitButton(QStringLiteral("common.close"), ui::KitButton::Variant::Text);
      closeButton->setObjectName(QStringLiteral("read-status-close-button"));
      connect(closeButton, &QAbstractButton::clicked, this, close);
      buttons->addWidget(retry);
      buttons->addWidget(closeButton);
      buttons->addStretch(1);
      box->addLayout(buttons);
      break;
    }
    case State::Loaded: {
      ReadStatusContent::Params content;
      content.session = params_.session;
      content.rows = rr::statusRows(resource_->data(), params_.threadParentId.has_value());
      content.messageId = params_.messageId;
      content.excludedUserId = params_.excludedUserId;
      content.inThread = params_.threadParentId.has_value();
      content.onClose = close;
      content_ = new ReadStatusContent(content);
      made = content_;
      break;
    }
  }
  shown_ = made;
  layout_->addWidget(made);
  updateGeometry();
  if (QWidget* p = parentWidget()) p->updateGeometry();
}

int ReadStatusPanel::heightForWidth(int width) const {
  if (!shown_) return 0;
  return shown_->hasHeightForWidth() ? shown_->heightForWidth(width) : shown_->sizeHint().height();
}

QSize ReadStatusPanel::sizeHint() const { return {read_receipts::kDialogWidth, heightForWidth(read_receipts::kDialogWidth)}; }

// ---- ReadReceiptAnchor

ReadReceiptAnchor::ReadReceiptAnchor(QWidget* label, Params params, Clock* clock)
    : QObject(label), label_(label), params_(std::move(params)) {
  setObjectName(QStringLiteral("read-receipt-anchor"));
  ChatHoverCardHost::Params host;
  host.align = chat::HoverCardAlign::AnchorRight;
  host.minHeight = 100;
  host.key = QStringLiteral("read-status-hover");
  host.build = [this] { return buildCard(); };
  if (!clock && params_.session) clock = params_.session->clock();
  host_ = new ChatHoverCardHost(label, std::move(host), clock);
  label->setCursor(Qt::PointingHandCursor);
  label->installEventFilter(this);
}

ReadReceiptAnchor* ReadReceiptAnchor::of(const QWidget* label) {
  return label ? label->findChild<ReadReceiptAnchor*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void ReadReceiptAnchor::setParams(Params params) {
  const bool other = params.messageId != params_.messageId || params.conversationId != params_.conversationId ||
                     params.session != params_.session;
  const bool readersChanged = params.readers != params_.readers;
  params_ = std::move(params);
  if (other && host_->isOpen())
    host_->close();
  else if (readersChanged)
    host_->rebuild();
}

void ReadReceiptAnchor::press() {
  if (host_->isOpen())
    host_->close();
  else
    host_->open();
}

QWidget* ReadReceiptAnchor::buildCard() {
  ReadStatusContent::Params content;
  content.session = params_.session;
  content.rows = params_.readers;
  content.messageId = params_.messageId;
  content.excludedUserId = params_.session ? params_.session->userId() : 0;
  content.inThread = params_.threadParentId.has_value();
  QPointer<ChatHoverCardHost> host = host_;
  content.onClose = [host] {
    if (host) host->close();
  };
  return new ReadStatusContent(content);
}

bool ReadReceiptAnchor::eventFilter(QObject* watched, QEvent* event) {
  if (watched != label_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      pressed_ = true;
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || !pressed_) return false;
      pressed_ = false;
      if (label_->rect().contains(mouse->position().toPoint())) press();
      return true;
    }
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) return false;
      press();
      return true;
    }
    default:
      return false;
  }
}

// ---- The dialog

namespace read_receipts {

QCoro::Task<> showReadStatus(QWidget* context, Session* session, qint64 conversationId, qint64 messageId,
                             std::optional<qint64> threadParentId, std::optional<qint64> senderId) {
  if (!context || !session) co_return;
  const qint64 excluded = senderId ? *senderId : session->userId();
  co_await ui::modal::showKivoDialog(context, [session, conversationId, messageId, threadParentId, excluded] {
    auto frameRef = std::make_shared<QPointer<QWidget>>();
    ReadStatusPanel::Params params;
    params.session = session;
    params.conversationId = conversationId;
    params.messageId = messageId;
    params.excludedUserId = excluded;
    params.threadParentId = threadParentId;
    params.onClose = [frameRef] {
      if (*frameRef) ui::modal::closeDialog(*frameRef);
    };
    auto* frame = new ChatDialogFrame(new ReadStatusPanel(params), kDialogWidth, kDialogMaxHeight);
    frame->setObjectName(QStringLiteral("read-status-dialog"));
    *frameRef = frame;
    return frame;
  });
}

QCoro::Task<> showReadStatusOf(Session* session, qint64 conversationId, QCborMap message, QWidget* parent,
                               std::optional<qint64> threadParentId) {
  const qint64 messageId = JsonValues::number(message, QStringLiteral("id"));
  const qint64 author = JsonValues::number(JsonValues::obj(message, QStringLiteral("author")), QStringLiteral("id"));
  co_await showReadStatus(parent, session, conversationId, messageId, threadParentId, author);
}

}  // namespace read_receipts

}  // namespace kivo::features
