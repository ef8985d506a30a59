#include "ui/shell/mobile_tab_bar.h"

#include "core/app_hub/workspace_app.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/sidebar_order/sidebar_order.h"
#include "ui/kit/tokens.h"
#include "ui/shell/shell_buttons.h"
#include "ui/shell/shell_chrome.h"
#include "ui/theme/icons.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace kivo::ui {

namespace mobile_tab_bar_detail {

const QString kMore = QStringLiteral("more");
const QString kChat = QStringLiteral("chat");

QString tabLabel(const QString& id) {
  if (id == kMore) return i18n::text(QStringLiteral("shell.nav.more"));
  if (id == kChat) return i18n::text(QStringLiteral("tabs.chat"));
  return sidebar_order::sidebarTitle(id, Translations::current());
}

// One tab: icon with its count badge over a one-line label; the selected
// tab white with a line in the primary colour along its top edge, the
// others in the chrome's grey.
class Tab : public KitControl {
 public:
  Tab(const QString& id, QWidget* parent) : KitControl(parent), id_(id) {
    setObjectName(QStringLiteral("mobile-tab-") + id);
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    retranslate();
  }
  const QString& id() const { return id_; }
  // True when anything shown changed.
  bool set(bool selected, qint64 count) {
    if (selected == isChecked() && count == count_) return false;
    setChecked(selected);
    count_ = count;
    retranslate();
    update();
    return true;
  }
  qint64 count() const { return count_; }
  void retranslate() {
    label_ = tabLabel(id_);
    setToolTip(label_);
    QString spoken = label_;
    if (count_ > 0 && id_ == kChat)
      spoken = Translations::current()(QStringLiteral("tabs.unreadMessages"),
                                       {{QStringLiteral("label"), label_}, {QStringLiteral("count"), QString::number(count_)}});
    else if (count_ > 0 && id_ == QLatin1String("mail"))
      spoken = Translations::current()(QStringLiteral("tabs.unreadMail"),
                                       {{QStringLiteral("label"), label_}, {QStringLiteral("count"), QString::number(count_)}});
    setAccessibleName(spoken);
    update();
  }
  const QString& label() const { return label_; }

 protected:
  void nextCheckState() override {}  // the bar decides the selection
  void paintEvent(QPaintEvent*) override {
    const Theme& t = theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    if (hovered_ || isDown()) p.fillRect(rect(), withOpacity(Qt::white, isDown() ? 0.10 : 0.05));
    if (on) p.fillRect(QRectF(0, 0, width(), 3), t.scheme.primary);
    const QColor colour = on ? QColor(Qt::white) : shell_chrome::grey(t);
    const QFont font = Theme::font(9, on ? 600 : 500);
    const QFontMetrics fm(font);
    const qreal iconSize = 19;
    const qreal content = iconSize + 5 + fm.height();
    const qreal top = std::max<qreal>(5, (height() - content) / 2 + 1);
    const QRectF icon((width() - iconSize) / 2, top, iconSize, iconSize);
    const QString glyph = id_ == kMore ? QStringLiteral("more_horiz") : app_hub::workspaceAppIcon(id_);
    icons::paint(&p, icon, glyph, iconSize, colour);
    if (id_ != kMore) shell_badge::paint(&p, icon, count_, t, rect());
    p.setFont(font);
    p.setPen(colour);
    const QRect text(2, int(icon.bottom() + 5), width() - 4, fm.height());
    p.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, fm.elidedText(label_, Qt::ElideRight, text.width()));
    paintFocusRing(&p, QRectF(rect()).adjusted(2, 4, -2, -2), 6);
  }

 private:
  QString id_;
  QString label_;
  qint64 count_ = 0;
};

}  // namespace mobile_tab_bar_detail

using mobile_tab_bar_detail::Tab;

QStringList MobileTabBar::tabIds(const QCborMap& me, const QStringList& saved, const QStringList& hidden) {
  QStringList ids = SidebarOrder::resolve(saved, me);
  ids.removeIf([&hidden](const QString& id) { return hidden.contains(id); });
  return ids;
}

qreal MobileTabBar::tabWidth(int width, int appTabs) {
  return std::max<qreal>(qreal(width) / (appTabs + 1), kMinTabWidth);
}

QString MobileTabBar::selectedTab(const QStringList& tabs, const QString& activeApp) {
  if (tabs.contains(activeApp)) return activeApp;
  QString owner;
  if (activeApp == QLatin1String("contacts") || activeApp == QLatin1String("saved")) owner = mobile_tab_bar_detail::kChat;
  else if (workspace_apps::personalAppIds().contains(activeApp)) owner = QStringLiteral("my-work");
  return tabs.contains(owner) ? owner : QString();
}

MobileTabBar::MobileTabBar(Params params, QWidget* parent) : KitWidget(parent) {
  setObjectName(QStringLiteral("mobile-tab-bar"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("mobile-rail-scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(false);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setAutoFillBackground(false);
  strip_ = new QWidget;
  strip_->setAutoFillBackground(false);
  scroll_->setWidget(strip_);
  scroll_->viewport()->installEventFilter(this);
  setParams(std::move(params));
  refreshEnvironment(true);
  TranslationsScope::watch(this, [this] {
    for (Tab* tab : tabs_) tab->retranslate();
  });
}

MobileTabBar::~MobileTabBar() = default;

void MobileTabBar::setParams(Params params) {
  params_ = std::move(params);
  QStringList ids = tabIds(params_.me, params_.saved, params_.hidden);
  ids.append(mobile_tab_bar_detail::kMore);
  if (ids != ids_) {
    ids_ = ids;
    qDeleteAll(tabs_);
    tabs_.clear();
    for (const QString& id : ids_) {
      auto* tab = new Tab(id, strip_);
      connect(tab, &QAbstractButton::clicked, this, [this, id] { press(id); });
      tab->show();
      tabs_.append(tab);
    }
    placeTabs();
  }
  const QString chosen = selectedTab(ids_.mid(0, ids_.size() - 1), params_.activeApp);
  for (Tab* tab : tabs_) {
    qint64 count = 0;
    if (tab->id() == mobile_tab_bar_detail::kChat) count = params_.chatUnread;
    else if (tab->id() == QLatin1String("mail")) count = params_.mailUnread;
    else if (tab->id() == QLatin1String("approvals")) count = params_.approvals;
    tab->set(tab->id() == chosen, count);
  }
}

QString MobileTabBar::selected() const {
  for (Tab* tab : tabs_)
    if (tab->isChecked()) return tab->id();
  return {};
}

QAbstractButton* MobileTabBar::tab(const QString& id) const {
  for (Tab* tab : tabs_)
    if (tab->id() == id) return tab;
  return nullptr;
}

void MobileTabBar::press(const QString& id) {
  if (id == mobile_tab_bar_detail::kMore) {
    if (auto fn = params_.onMore) fn();
  } else if (auto fn = params_.onSelect) {
    fn(id);
  }
}

QSize MobileTabBar::sizeHint() const {
  const QFontMetrics fm(Theme::font(9, 600));
  return {360, std::max(kHeight, 19 + 5 + fm.height() + 14)};
}

void MobileTabBar::placeTabs() {
  scroll_->setGeometry(rect());
  const int h = height();
  const qreal w = tabWidth(width(), int(tabs_.size()) - 1);
  // Whole pixels that add up to the row: 97.5 alternates 97 and 98.
  for (int i = 0; i < tabs_.size(); ++i) {
    const int x0 = qRound(i * w), x1 = qRound((i + 1) * w);
    tabs_[i]->setGeometry(x0, 0, x1 - x0, h);
  }
  strip_->resize(qRound(tabs_.size() * w), h);
}

void MobileTabBar::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  placeTabs();
}

bool MobileTabBar::eventFilter(QObject* watched, QEvent* event) {
  // The row has no scroll bar: the wheel moves it sideways.
  if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint delta = wheel->angleDelta();
    QScrollBar* bar = scroll_->horizontalScrollBar();
    bar->setValue(bar->value() - (std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y()) / 2);
    return true;
  }
  return KitWidget::eventFilter(watched, event);
}

void MobileTabBar::environmentChanged() {
  // The scrolling row shows the chrome through every layer.
  const QColor chrome = shell_chrome::background(theme());
  for (QWidget* w : {static_cast<QWidget*>(scroll_), scroll_->viewport(), strip_}) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, chrome);
    palette.setColor(QPalette::Base, chrome);
    w->setPalette(palette);
    w->setAutoFillBackground(true);
  }
  setFixedHeight(sizeHint().height());
  placeTabs();
  update();
}

void MobileTabBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), shell_chrome::background(theme()));
}

}  // namespace kivo::ui
