#include "ui/kit/modal.h"

#include "core/async/detached_task.h"

#include "ui/kit/controls.h"
#include "ui/kit/divider.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kivo::ui {

namespace {

constexpr int kModalMargin = 16;

class ModalFrame : public QWidget {
 public:
  explicit ModalFrame(KivoModal* owner) : QWidget(owner), owner_(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& t = owner_->theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor outline = t.scheme.outlineVariant.isValid() ? t.scheme.outlineVariant : t.scheme.onBackground;
    p.setPen(QPen(outline, 1));
    p.setBrush(t.scheme.surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  }

 private:
  KivoModal* owner_;
};

class ModalFooter : public QWidget {
 public:
  explicit ModalFooter(KivoModal* owner, QWidget* parent) : QWidget(parent), owner_(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& t = owner_->theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // Bottom corners follow the frame's rounding.
    clip.addRoundedRect(QRectF(0, -10, width(), height() + 10).adjusted(0.5, 0, -0.5, -0.5), 6, 6);
    p.setClipPath(clip);
    p.fillRect(rect(), t.tokensOrDefault().subtleFill);
    p.fillRect(QRect(0, 0, width(), 1), t.scheme.outlineVariant);
  }

 private:
  KivoModal* owner_;
};

}  // namespace

KivoModal::KivoModal(Params params, QWidget* parent) : KitWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(kModalMargin, kModalMargin, kModalMargin, kModalMargin);
  frame_ = new ModalFrame(this);
  outer->addWidget(frame_);
  auto* column = new QVBoxLayout(frame_);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);
  header_ = new QWidget(frame_);
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(16, 12, 16, 12);
  headerRow->setSpacing(12);
  title_ = new Label({}, header_);
  title_->setWordWrap(true);
  close_ = new KitIconButton({QStringLiteral("close"), QStringLiteral("common.close"), {}}, header_);
  headerRow->addWidget(title_, 1);
  headerRow->addWidget(close_, 0, Qt::AlignTop);
  column->addWidget(header_);
  headerDivider_ = new KitDivider(0, 1.0, frame_);
  column->addWidget(headerDivider_);
  scroll_ = new QScrollArea(frame_);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  column->addWidget(scroll_, 1);
  footer_ = new ModalFooter(this, frame_);
  actions_ = new FlowLayout(footer_, 8, 8);
  actions_->setRunAlignment(FlowLayout::RunAlignment::End);
  actions_->setContentsMargins(16, 13, 16, 12);
  column->addWidget(footer_);
  connect(close_, &QAbstractButton::clicked, this, [this] {
    if (auto* nav = Navigator::of(this)) nav->maybePop();
  });
  setParams(params);
  refreshEnvironment(true);
}

KivoModal::FormButtons KivoModal::setForm(QWidget* body, const QString& cancelKey, const QString& saveKey,
                                          const QString& namePrefix, qreal width,
                                          std::function<QCoro::Task<>()> submit) {
  FormButtons buttons;
  buttons.cancel = new KitButton(cancelKey, KitButton::Variant::Text);
  buttons.cancel->setObjectName(namePrefix + QStringLiteral("cancel"));
  buttons.save = new KitButton(saveKey, KitButton::Variant::Filled);
  buttons.save->setObjectName(namePrefix + QStringLiteral("save"));
  connect(buttons.cancel, &QAbstractButton::clicked, this, [this] {
    if (!isBusy()) modal::closeDialog(this);
  });
  connect(buttons.save, &QAbstractButton::clicked, this,
          [submit = std::move(submit)] { async::runDetached(submit()); });
  setParams({QString(), body, {buttons.cancel, buttons.save}, width, false});
  return buttons;
}

void KivoModal::setParams(const Params& params) {
  title_->setText(params.title);
  // No title, no header: an alert is its question and its actions.
  header_->setVisible(!params.title.isEmpty());
  headerDivider_->setVisible(!params.title.isEmpty());
  if (params.body != params_.body) {
    if (auto* old = scroll_->takeWidget(); old && old != params.body) {
      // The body sits in a padded holder.
      delete old;
    }
    if (params.body) {
      auto* holder = new QWidget;
      holder->setAutoFillBackground(false);
      auto* l = new QVBoxLayout(holder);
      l->setContentsMargins(16, 16, 16, 16);
      l->addWidget(params.body);
      holder->installEventFilter(this);
      scroll_->setWidget(holder);
      holder->setAutoFillBackground(false);  // the frame's surface shows through
    }
  }
  for (QWidget* old : params_.actions)
    if (!params.actions.contains(old)) delete old;
  while (QLayoutItem* item = actions_->takeAt(0)) delete item;
  for (QWidget* a : params.actions) actions_->addWidget(a);
  footer_->setVisible(!params.actions.isEmpty());
  params_ = params;
  close_->setEnabled(!isBusy());
  updateGeometry();
}

void KivoModal::setBusy(bool busy) {
  params_.busy = busy;
  close_->setEnabled(!isBusy());
}

void KivoModal::updateBusy() { close_->setEnabled(!isBusy()); }

KivoModal::BusyGuard::BusyGuard(KivoModal* modal) : modal_(modal) {
  if (!modal_) return;
  ++modal_->busyCount_;
  modal_->updateBusy();
}

KivoModal::BusyGuard::BusyGuard(BusyGuard&& other) noexcept : modal_(other.modal_) { other.modal_ = nullptr; }

KivoModal::BusyGuard::~BusyGuard() {
  if (!modal_) return;
  --modal_->busyCount_;
  modal_->updateBusy();
}

int KivoModal::availableHeight() const {
  if (auto* nav = Navigator::of(this)) return nav->height();
  return window() != this ? window()->height() : 100000;
}

int KivoModal::heightForWidth(int width) const {
  const int inner = width - 2 * kModalMargin - 2;
  int headerH = 0;
  if (!params_.title.isEmpty()) {
    const int header = header_->heightForWidth(inner);
    headerH = (header > 0 ? header : header_->sizeHint().height()) + 1;  // and its divider
  }
  int body = 0;
  if (QWidget* holder = scroll_->widget())
    body = holder->hasHeightForWidth() ? holder->heightForWidth(inner) : holder->sizeHint().height();
  const int footer = params_.actions.isEmpty() ? 0 : actions_->heightForWidth(inner);
  int frame = 2 + headerH + body + footer;
  frame = std::min(frame, int(availableHeight() * 0.9));
  return frame + 2 * kModalMargin;
}

QSize KivoModal::sizeHint() const {
  const int w = int(params_.width) + 2 * kModalMargin;
  return {w, heightForWidth(w)};
}

bool KivoModal::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::LayoutRequest && watched == scroll_->widget()) {
    // The body's new size changes the dialog's: let whoever places it know.
    updateGeometry();
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
  }
  return KitWidget::eventFilter(watched, event);
}

void KivoModal::environmentChanged() {
  const Theme& t = theme();
  title_->setFont(Theme::font(16, 600));
  title_->setTextColor(t.scheme.onSurface);
  frame_->update();
  footer_->update();
}

QCoro::Task<QVariant> modal::showKivoDialog(QWidget* context, const std::function<QWidget*()>& builder) {
  Navigator* nav = Navigator::of(context);
  if (!nav) co_return QVariant();
  QWidget* content = builder();
  auto* route = new Route(Route::Kind::Dialog, content);
  route->barrierColor = QColor::fromRgba(0x59000000);
  QPointer<QWidget> guard(content);
  route->willPop = [guard] {
    if (!guard) return true;
    auto* frame = qobject_cast<KivoModal*>(guard.data());
    if (!frame) frame = guard->findChild<KivoModal*>();
    return !frame || !frame->isBusy();
  };
  const QVariant result = co_await nav->pushForResult(route);
  co_return result;
}

void modal::closeDialog(QWidget* inside, const QVariant& result) {
  Navigator* nav = Navigator::of(inside);
  if (!nav) return;
  for (Route* r : nav->routes()) {
    if (r->kind() == Route::Kind::Dialog && r->content() &&
        (r->content() == inside || r->content()->isAncestorOf(inside))) {
      nav->removeRoute(r, result);
      return;
    }
  }
}

}  // namespace kivo::ui
