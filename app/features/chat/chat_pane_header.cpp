#include "features/chat/chat_pane_header.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/api/json_values.h"
#include "core/chat/chat_pane_layout.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "ui/kit/label.h"
#include "ui/media/avatar.h"
#include "ui/media/sized_image.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

namespace kivo::features {

namespace chat_pane_header_detail {

constexpr int kFacepilePadX = 6;
constexpr int kFacepileHeight = 28;
constexpr int kTabPadX = 10;
constexpr int kTabHeight = 34;

}  // namespace chat_pane_header_detail

// ---- ChatHeaderTitle -----------------------------------------------------------

ChatHeaderTitle::ChatHeaderTitle(Params params, QWidget* parent) : ui::KitControl(parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("chat-header-title"));
  setFocusPolicy(Qt::TabFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 2, 4, 2);
  column->setSpacing(0);
  title_ = new ui::Label({}, this);
  title_->setElideMode(Qt::ElideRight);
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The icon follows the title's text; placed by hand in `placeIcon`.
  icon_ = new ui::IconView(QStringLiteral("expand_more"), 16, {}, this);
  icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(title_);
  subtitle_ = new ui::Label({}, this);
  subtitle_->setElideMode(Qt::ElideRight);
  subtitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(subtitle_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (params_.onTap) params_.onTap();
  });
  setParams(params_);
}

void ChatHeaderTitle::setParams(Params params) {
  params_ = std::move(params);
  title_->setText(params_.title);
  subtitle_->setText(params_.subtitle);
  // The eliding labels ask for their whole text: lay the block out anew.
  title_->updateGeometry();
  subtitle_->updateGeometry();
  if (layout()) layout()->invalidate();
  placeIcon();
  subtitle_->setVisible(!params_.subtitle.isEmpty());
  icon_->setVisible(params_.titleIcon);
  setCursor(params_.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setFocusPolicy(params_.onTap ? Qt::TabFocus : Qt::NoFocus);
  setAccessibleName(params_.subtitle.isEmpty() ? params_.title : params_.title + QStringLiteral(", ") + params_.subtitle);
  restyle();
}

void ChatHeaderTitle::restyle() {
  const ui::Theme& t = theme();
  ui::TextStyle titleStyle = t.text.titleMedium;
  titleStyle.weight = 600;
  title_->setTextStyle(titleStyle, t.scheme.onSurface);
  subtitle_->setTextStyle(t.text.bodySmall, t.scheme.onSurfaceVariant);
  updateGeometry();
  placeIcon();
}

bool ChatHeaderTitle::event(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
      event->type() == QEvent::PaletteChange)
    restyle();
  return ui::KitControl::event(event);
}

void ChatHeaderTitle::placeIcon() {
  const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
  const int room = std::max(0, width() - m.left() - m.right());
  const int textWidth = int(std::ceil(QFontMetricsF(title_->font()).horizontalAdvance(params_.title)));
  const int iconRoom = params_.titleIcon ? 20 : 0;
  title_->setMaximumWidth(std::max(0, std::min(room - iconRoom, textWidth + 2)));
  const QRect t = title_->geometry();
  icon_->setGeometry(m.left() + std::min(textWidth + 2, room - iconRoom) + 4, t.top() + (t.height() - 16) / 2, 16, 16);
}

void ChatHeaderTitle::resizeEvent(QResizeEvent* event) {
  ui::KitControl::resizeEvent(event);
  placeIcon();
}

QSize ChatHeaderTitle::sizeHint() const {
  const QSize hint = layout() ? layout()->sizeHint() : QSize(100, 36);
  return {std::min(hint.width(), 480), hint.height()};
}

QSize ChatHeaderTitle::minimumSizeHint() const { return {40, layout() ? layout()->minimumSize().height() : 36}; }

void ChatHeaderTitle::paintEvent(QPaintEvent*) {
  if (!params_.onTap || (!hovered_ && !hasFocus())) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor wash = theme().scheme.onSurface;
  wash.setAlphaF(0.06);
  p.setPen(Qt::NoPen);
  p.setBrush(wash);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  if (hasFocus()) paintFocusRing(&p, QRectF(rect()).adjusted(1, 1, -1, -1), 6);
}

// ---- MemberFacepile --------------------------------------------------------------

MemberFacepile::MemberFacepile(QList<QCborMap> members, std::function<void()> onTap, QWidget* parent)
    : ui::KitControl(parent), pictures_(new ui::SizedImageLoader(this, 4)) {
  setObjectName(QStringLiteral("chat-header-members"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  if (onTap) connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
  setMembers(std::move(members));
}

void MemberFacepile::setMembers(QList<QCborMap> members) {
  members_ = std::move(members);
  const QString tip = Translations::current()(QStringLiteral("chat.viewMembers"),
                                              QCborMap{{QStringLiteral("count"), int(members_.size())}});
  setToolTip(tip);
  setAccessibleName(tip);
  updateGeometry();
  update();
}

QRect MemberFacepile::avatarBox() const {
  using namespace chat_pane_header_detail;
  const int width = chat::facepileWidth(int(members_.size()));
  return {kFacepilePadX, (height() - chat::kFacepileAvatar) / 2, width, chat::kFacepileAvatar};
}

QSize MemberFacepile::sizeHint() const {
  using namespace chat_pane_header_detail;
  const QFont font = ui::Theme::font(theme().text.labelMedium);
  const int countWidth = QFontMetrics(font).horizontalAdvance(QString::number(members_.size()));
  const int height = std::max(kFacepileHeight, QFontMetrics(font).height() + 8);
  return {kFacepilePadX + chat::facepileWidth(int(members_.size())) + 6 + countWidth + kFacepilePadX, height};
}

void MemberFacepile::paintEvent(QPaintEvent*) {
  using namespace chat_pane_header_detail;
  const ui::Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor wash = t.scheme.onSurface;
  wash.setAlphaF(hovered_ ? 0.06 : 0.0);
  p.setBrush(wash);
  p.setPen(QPen(t.scheme.outlineVariant, 1));
  p.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);

  const QRect box = avatarBox();
  const int shown = std::min<int>(int(members_.size()), 3);
  // Drawn last to first so each avatar overlaps the one after it.
  for (int i = shown - 1; i >= 0; --i) {
    const QCborMap& member = members_.at(i);
    const QRectF ring(box.left() + i * chat::kFacepileStep, box.top(), chat::kFacepileAvatar, chat::kFacepileAvatar);
    p.setPen(Qt::NoPen);
    p.setBrush(t.scheme.surface);
    p.drawEllipse(ring);
    ui::AvatarLook look;
    look.name = JsonValues::text(member, QStringLiteral("name"));
    look.avatarUrl = JsonValues::text(member, QStringLiteral("avatar_url"));
    look.hue = chat::memberHue(member);
    look.size = kAvatarSize;
    ui::paintAvatar(&p, ring.adjusted(1, 1, -1, -1), look, t, pictures_);
  }
  p.setPen(t.scheme.onSurfaceVariant);
  p.setFont(ui::Theme::font(t.text.labelMedium));
  const QRectF text(box.right() + 1 + 6, 0, width() - box.right() - 6 - kFacepilePadX, height());
  p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QString::number(members_.size()));
  if (hasFocus()) paintFocusRing(&p, frame.adjusted(1, 1, -1, -1), frame.height() / 2);
}

// ---- Header tabs -----------------------------------------------------------------

ChatHeaderTab::ChatHeaderTab(QString labelKey, bool on, QWidget* parent)
    : ui::KitControl(parent), labelKey_(std::move(labelKey)), on_(on) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setAccessibleName(label());
}

QString ChatHeaderTab::label() const { return i18n::text(labelKey_); }

QFont ChatHeaderTab::labelFont() const {
  ui::TextStyle style = theme().text.labelLarge;
  style.weight = on_ ? 600 : 400;
  return ui::Theme::font(style);
}

QSize ChatHeaderTab::sizeHint() const {
  using namespace chat_pane_header_detail;
  const QFontMetrics metrics(labelFont());
  return {metrics.horizontalAdvance(label()) + 2 * kTabPadX, std::max(kTabHeight, metrics.height() + 14)};
}

void ChatHeaderTab::paintEvent(QPaintEvent*) {
  const ui::Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (hovered_ && !on_) {
    QColor wash = t.scheme.onSurface;
    wash.setAlphaF(0.05);
    p.fillRect(rect(), wash);
  }
  p.setFont(labelFont());
  p.setPen(on_ ? t.scheme.onSurface : t.scheme.onSurfaceVariant);
  p.drawText(rect(), Qt::AlignCenter, label());
  if (on_) p.fillRect(QRect(0, height() - 2, width(), 2), t.scheme.primary);
  if (hasFocus()) paintFocusRing(&p, QRectF(rect()).adjusted(1, 1, -1, -1), 4);
}

ChatHeaderTabs::ChatHeaderTabs(std::function<void(const QString& tab)> onTab, QWidget* parent) : ui::KitWidget(parent) {
  setObjectName(QStringLiteral("chat-header-tabs"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 8, 0);
  row->setSpacing(4);
  const std::pair<QString, QString> tabs[] = {{QStringLiteral("messages"), QStringLiteral("chat.tabs.messages")},
                                              {QStringLiteral("files"), QStringLiteral("chat.tabs.files")},
                                              {QStringLiteral("pins"), QStringLiteral("chat.tabs.pins")}};
  for (const auto& [id, key] : tabs) {
    auto* tab = new ChatHeaderTab(key, id == QLatin1String("messages"), this);
    tab->setObjectName(QStringLiteral("chat-tab-") + id);
    if (id != QLatin1String("messages"))
      connect(tab, &QAbstractButton::clicked, this, [onTab, id = id] {
        if (onTab) onTab(id);
      });
    row->addWidget(tab);
    tabs_.append(tab);
  }
  row->addStretch(1);
}

ChatHeaderTab* ChatHeaderTabs::tab(const QString& id) const {
  for (ChatHeaderTab* t : tabs_)
    if (t->objectName() == QStringLiteral("chat-tab-") + id) return t;
  return nullptr;
}

}  // namespace kivo::features
