#include "ui/docked/docked_panel.h"

#include "core/api/json_values.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "ui/kit/app_navigation.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/tokens.h"
#include "ui/media/conversation_avatar.h"

#include <QApplication>
#include <QCborArray>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace kivo::ui {

namespace docked_panel_detail {
constexpr qreal kPanelRadius = 10;
constexpr int kAvatarSize = 22;
}  // namespace docked_panel_detail

using namespace docked_panel_detail;

DockedPanel::DockedPanel(DockedWindowsController* controller, Session* session, DockedWindowRef window,
                         QWidget* parent)
    : KitWidget(parent), controller_(controller), session_(session), window_(std::move(window)) {
  setObjectName(QStringLiteral("dock-window"));
  setAccessibleName(window_->title);
  setFocusPolicy(Qt::ClickFocus);
  setAttribute(Qt::WA_StyledBackground, false);
  buildHeader();
  notice_ = new Label({}, this);
  notice_->setObjectName(QStringLiteral("docked-notice-") + QString::number(window_->id));
  notice_->setWordWrap(true);
  notice_->setContentsMargins(12, 6, 12, 6);
  notice_->hide();
  content_ = window_->builder ? window_->builder() : new QWidget;
  scope_ = new AppNavigationScope(content_, this);
  scope_->setObjectName(QStringLiteral("docked-scope"));
  AppNavigationScope::Callbacks callbacks;
  QPointer<DockedPanel> self(this);
  // A back request inside the window minimises it.
  callbacks.backToApp = [self] {
    if (self && self->controller_) self->controller_->minimize(self->window_);
  };
  scope_->setCallbacks(callbacks);
  if (session_) {
    if (Resource* inbox = session_->inbox()) connect(inbox, &Resource::changed, this, &DockedPanel::refreshHeader);
  }
  TranslationsScope::watch(this, [this] { refreshHeader(); });
  refreshEnvironment(true);
}

DockedPanel::~DockedPanel() {
  // A panel that holds the focus gives it back where it was.
  QWidget* focused = QApplication::focusWidget();
  if (focused && isAncestorOf(focused) && remembered_) {
    QPointer<QWidget> back = remembered_;
    QTimer::singleShot(0, back, [back] {
      if (back && back->isVisible() && back->isEnabled()) back->setFocus(Qt::OtherFocusReason);
    });
  }
}

void DockedPanel::buildHeader() {
  header_ = new QWidget(this);
  header_->setObjectName(QStringLiteral("docked-header-") + QString::number(window_->id));
  header_->installEventFilter(this);
  headerRow_ = new QHBoxLayout(header_);
  headerRow_->setContentsMargins(10, 0, 4, 0);
  headerRow_->setSpacing(0);
  const QString id = QString::number(window_->id);
  if (window_->mini && window_->conversation) {
    avatar_ = new ConversationAvatar({conversation(), kAvatarSize, {}}, header_);
    avatar_->setObjectName(QStringLiteral("docked-chat-avatar-") + id);
    headerRow_->addWidget(avatar_);
    headerRow_->addSpacing(8);
  }
  title_ = new Label(window_->title, header_);
  title_->setObjectName(QStringLiteral("docked-title-") + id);
  title_->setElideMode(Qt::ElideRight);
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  title_->installEventFilter(this);
  headerRow_->addWidget(title_, 1);
  badge_ = new Label({}, header_);
  badge_->setObjectName(QStringLiteral("docked-unread-") + id);
  badge_->setAlignment(Qt::AlignCenter);
  badge_->hide();
  headerRow_->addWidget(badge_);
  headerRow_->addSpacing(4);
  QPointer<DockedPanel> self(this);
  const auto button = [this](const QString& icon, const QString& key) {
    auto* b = new KitIconButton({icon, {}, {}}, header_);
    b->setObjectName(key);
    headerRow_->addWidget(b);
    return b;
  };
  if (window_->mini) {
    collapse_ = button(QStringLiteral("remove"), QStringLiteral("mini-chat-minimize-") + id);
    connect(collapse_, &QAbstractButton::clicked, this, [self] {
      if (self && self->controller_) self->controller_->toggleCollapsed(self->window_);
    });
    openChat_ = button(QStringLiteral("open_in_new"), QStringLiteral("mini-chat-expand-") + id);
    connect(openChat_, &QAbstractButton::clicked, this, [self] {
      if (self) self->openInChat();
    });
  } else {
    maximize_ = button(QStringLiteral("open_in_full"), QStringLiteral("docked-maximize-") + id);
    connect(maximize_, &QAbstractButton::clicked, this, [self] {
      if (!self || !self->controller_) return;
      if (self->window_->maximized) self->controller_->minimize(self->window_);
      else self->controller_->maximize(self->session_, self->window_);
    });
  }
  close_ = button(QStringLiteral("close"), QStringLiteral("docked-close-") + id);
  connect(close_, &QAbstractButton::clicked, this, [self] {
    if (self && self->controller_) self->controller_->close(self->session_, self->window_);
  });
}

QCborMap DockedPanel::conversation() const {
  // The inbox's copy when the conversation is there (fresher), else the
  // record the window was opened with.
  if (session_) {
    if (Resource* inbox = session_->inbox(); inbox && inbox->data()) {
      for (const QCborMap& map : JsonValues::list(*inbox->data(), QStringLiteral("conversations"))) {
        if (JsonValues::number(map, QStringLiteral("id")) == window_->id) return map;
      }
    }
  }
  return window_->conversation.value_or(QCborMap());
}

int DockedPanel::unreadCount() const {
  if (window_->kind != DockedKind::chat || window_->maximized || !session_) return 0;
  Resource* inbox = session_->inbox();
  if (!inbox || !inbox->data()) return 0;
  for (const QCborMap& map : JsonValues::list(*inbox->data(), QStringLiteral("conversations"))) {
    if (JsonValues::number(map, QStringLiteral("id")) == window_->id)
      return int(std::max<qint64>(0, JsonValues::number(map, QStringLiteral("unread"))));
  }
  return 0;
}

void DockedPanel::refreshHeader() {
  const Translations& t = TranslationsScope::of(this);
  const Theme& th = theme();
  const bool document = !window_->mini;
  const QColor fg = document ? QColor(Qt::white) : th.scheme.onSurface;
  title_->setText(window_->title);
  title_->setFont(Theme::font(12, 600));
  title_->setTextColor(fg);
  setAccessibleName(window_->title);
  if (avatar_) avatar_->setParams({conversation(), kAvatarSize, {}});
  const int unread = unreadCount();
  badge_->setVisible(unread >= 1);
  if (unread >= 1) {
    badge_->setText(unread > 99 ? QStringLiteral("99+") : QString::number(unread));
    badge_->setFont(Theme::font(10, 700));
    badge_->setTextColor(th.scheme.onError);
    badge_->setMinimumWidth(18);
    badge_->setContentsMargins(5, 1, 5, 1);
    QPalette p = badge_->palette();
    p.setColor(QPalette::Window, th.scheme.error);
    badge_->setPalette(p);
    badge_->setAutoFillBackground(true);
  }
  if (collapse_) {
    collapse_->setParams({window_->collapsed ? QStringLiteral("expand_less") : QStringLiteral("remove"),
                          window_->collapsed ? QStringLiteral("dockedWindows.expand")
                                             : QStringLiteral("dockedWindows.minimize"),
                          fg});
  }
  if (openChat_) openChat_->setParams({QStringLiteral("open_in_new"), QStringLiteral("shell.openChat"), fg});
  if (maximize_) {
    maximize_->setParams({window_->maximized ? QStringLiteral("close_fullscreen") : QStringLiteral("open_in_full"),
                          window_->maximized ? QStringLiteral("dockedWindows.minimize")
                                             : QStringLiteral("dockedWindows.expand"),
                          fg});
  }
  close_->setParams({QStringLiteral("close"), QStringLiteral("common.close"), fg});
  const bool showNotice = window_->maximized && window_->notice && !window_->notice->isEmpty();
  notice_->setVisible(showNotice);
  if (showNotice) {
    notice_->setText(t.orRaw(*window_->notice));
    notice_->setFont(Theme::font(12));
    notice_->setTextColor(th.scheme.onSurfaceVariant);
  }
  header_->setFixedHeight(document ? kDocumentHeaderHeight : kChatHeaderHeight);
  placeContent();
  update();
}

void DockedPanel::sync(bool pageVisible, bool active, QSize contentSize) {
  pageVisible_ = pageVisible;
  contentSize_ = contentSize;
  scope_->setHostVisible(pageVisible);
  scope_->setPaneActive(active);
  refreshHeader();
  updateFocus();
}

void DockedPanel::placeContent() {
  const int top = header_->height();
  header_->setGeometry(0, 0, width(), top);
  int y = top;
  if (notice_->isVisible()) {
    const int h = notice_->heightForWidth(width());
    notice_->setGeometry(0, y, width(), h);
    y += h;
  }
  const bool document = window_->kind == DockedKind::document;
  // Collapsed chats and documents in the row keep their content offstage;
  // a document stays laid out at the maximised size meanwhile.
  const bool shown = !window_->collapsed && (!document || window_->maximized);
  if (shown) {
    scope_->setGeometry(0, y, width(), std::max(0, height() - y));
  } else if (document) {
    scope_->setGeometry(0, y, contentSize_.width(), contentSize_.height());
  }
  scope_->setVisible(shown);
}

void DockedPanel::updateFocus() {
  const bool maximized = window_->maximized;
  const bool visible = pageVisible_;
  if (maximized && visible &&
      (!wasMaximized_ || !wasVisible_ || seenFocusCount_ != window_->focusCount)) {
    if (!wasMaximized_) {
      QWidget* focused = QApplication::focusWidget();
      if (focused && !isAncestorOf(focused)) remembered_ = focused;
    }
    QPointer<DockedPanel> self(this);
    QTimer::singleShot(0, this, [self] {
      if (!self || !self->window_->maximized || !self->pageVisible_) return;
      QWidget* target = self->content_ && self->content_->focusPolicy() != Qt::NoFocus ? self->content_ : self;
      if (QWidget* proxy = self->content_ ? self->content_->focusProxy() : nullptr) target = proxy;
      target->setFocus(Qt::OtherFocusReason);
      if (!target->hasFocus()) self->setFocus(Qt::OtherFocusReason);
    });
  } else if (wasMaximized_ && !maximized) {
    QPointer<QWidget> back = remembered_;
    QTimer::singleShot(0, this, [back] {
      if (back && back->isVisible() && back->isEnabled() && back->focusPolicy() != Qt::NoFocus)
        back->setFocus(Qt::OtherFocusReason);
    });
  }
  seenFocusCount_ = window_->focusCount;
  wasMaximized_ = maximized;
  wasVisible_ = visible;
}

void DockedPanel::openInChat() {
  QPointer<DockedWindowsController> controller = controller_;
  QPointer<Session> session = session_;
  const QCborMap record = window_->conversation.value_or(QCborMap());
  // Closing the window deletes this panel: everything needed is copied.
  if (controller) controller->close(session, window_);
  if (!controller) return;
  if (DockedAccount* account = controller->accountOf(session)) {
    if (auto fn = account->onOpenChat) fn(record);
  }
}

bool DockedPanel::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == title_ || watched == header_) && controller_) {
    if (event->type() == QEvent::MouseButtonDblClick) {
      if (window_->mini) controller_->toggleCollapsed(window_);
      else if (window_->maximized) controller_->minimize(window_);
      else controller_->maximize(session_, window_);
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && window_->mini && window_->collapsed &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      controller_->toggleCollapsed(window_);
      return true;
    }
  }
  return KitWidget::eventFilter(watched, event);
}

void DockedPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && window_->maximized && controller_) {
    controller_->minimize(window_);
    event->accept();
    return;
  }
  KitWidget::keyPressEvent(event);
}

void DockedPanel::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  placeContent();
}

void DockedPanel::environmentChanged() { refreshHeader(); }

void DockedPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Theme& t = theme();
  const qreal radius = window_->maximized ? 0 : kPanelRadius;
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath card;
  card.addRoundedRect(box, radius, radius);
  p.fillPath(card, t.scheme.surface);
  // The header's band, inside the card's corners.
  p.save();
  p.setClipPath(card);
  const QColor band = window_->mini ? t.scheme.surfaceContainerHigh : kDocumentHeader;
  p.fillRect(QRectF(0, 0, width(), header_->height()), band);
  if (window_->mini && !window_->collapsed)
    p.fillRect(QRectF(0, header_->height() - 1, width(), 1), t.scheme.outlineVariant);
  p.restore();
  p.setPen(QPen(withOpacity(t.scheme.shadow.isValid() ? t.scheme.shadow : QColor(Qt::black), 0.18), 1));
  p.drawPath(card);
}

}  // namespace kivo::ui
