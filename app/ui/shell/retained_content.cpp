#include "ui/shell/retained_content.h"

#include "kivo/clock.h"
#include "ui/kit/app_navigation.h"

#include <QEvent>
#include <QVBoxLayout>

namespace kivo::ui {

MemoryPressure* MemoryPressure::instance() {
  static MemoryPressure* pressure = new MemoryPressure;
  return pressure;
}

RetainedContent::RetainedContent(Builder builder, std::chrono::milliseconds retention, Clock* clock, QWidget* parent)
    : QWidget(parent), builder_(std::move(builder)), retention_(retention), clock_(clock ? clock : Clock::instance()) {
  setObjectName(QStringLiteral("retained-content"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  connect(MemoryPressure::instance(), &MemoryPressure::pressure, this, &RetainedContent::release);
  build();
  watch();
}

RetainedContent::~RetainedContent() {
  if (timer_) timer_->stop();
  for (const QMetaObject::Connection& c : watches_) disconnect(c);
}

bool RetainedContent::releasePending() const { return timer_ && timer_->isActive(); }

void RetainedContent::watch() {
  for (const QMetaObject::Connection& c : watches_) disconnect(c);
  watches_ = app_navigation::watchPageVisibility(this, this, [this] { sync(); });
}

bool RetainedContent::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ParentChange:
      watch();
      [[fallthrough]];
    case QEvent::Show:
    case QEvent::Hide:
      // Hiding an ancestor hides this one too; read the page once the change settles.
      if (!syncQueued_) {
        syncQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
              syncQueued_ = false;
              sync();
            },
            Qt::QueuedConnection);
      }
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

void RetainedContent::sync() {
  visible_ = app_navigation::appPageVisible(this);
  if (visible_) {
    if (timer_) {
      timer_->stop();
      timer_->deleteLater();
      timer_ = nullptr;
    }
    if (!retained_) {
      retained_ = true;
      build();
    }
    return;
  }
  // A running release is not restarted.
  if (timer_ || !retained_) return;
  timer_ = clock_->createTimer(this);
  connect(timer_, &Timer::timeout, this, [this] {
    if (timer_) timer_->deleteLater();
    timer_ = nullptr;
    release();
  });
  timer_->start(retention_);
}

void RetainedContent::release() {
  // Read again: memory pressure may come while nothing told the view it is visible.
  if (app_navigation::appPageVisible(this) || !retained_) return;
  visible_ = false;
  if (timer_) {
    timer_->stop();
    timer_->deleteLater();
    timer_ = nullptr;
  }
  retained_ = false;
  build();
}

void RetainedContent::build() {
  auto* column = static_cast<QVBoxLayout*>(layout());
  if (content_) {
    column->removeWidget(content_);
    content_->hide();
    content_->deleteLater();
  }
  // Released: an empty box keeps the room, so the page's layout stays as it is.
  QWidget* next = retained_ && builder_ ? builder_() : nullptr;
  if (!next) {
    next = new QWidget;
    next->setObjectName(QStringLiteral("retained-content-empty"));
    next->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  content_ = next;
  column->addWidget(next, 1);
}

}  // namespace kivo::ui
