#pragma once
// Keeps a costly part of a page alive for a while after the page is hidden:
// the content is built while the page is visible, survives `retention` of
// hiding, and is released (an empty box of the same room takes its place)
// once the page stays hidden that long or the system reports memory
// pressure; it is built anew when the page shows again.
#include "app_export.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>

namespace kivo {
class Clock;
class Timer;
}  // namespace kivo

namespace kivo::ui {

// The system's memory-pressure notices. Linux sends none; the platform
// glue (or a test) calls `notify`.
class KIVO_APP_EXPORT MemoryPressure : public QObject {
  Q_OBJECT
 public:
  static MemoryPressure* instance();
  void notify() { Q_EMIT pressure(); }

 Q_SIGNALS:
  void pressure();

 private:
  MemoryPressure() = default;
};

class KIVO_APP_EXPORT RetainedContent : public QWidget {
  Q_OBJECT
 public:
  using Builder = std::function<QWidget*()>;

  RetainedContent(Builder builder, std::chrono::milliseconds retention, Clock* clock = nullptr,
                  QWidget* parent = nullptr);
  ~RetainedContent() override;

  bool retained() const { return retained_; }
  bool pageVisible() const { return visible_; }
  // The built content; none while released.
  QWidget* content() const { return content_; }
  bool releasePending() const;

 protected:
  bool event(QEvent* event) override;

 private:
  void sync();
  void watch();
  void release();
  void build();

  Builder builder_;
  std::chrono::milliseconds retention_;
  Clock* clock_;
  bool retained_ = true;
  bool visible_ = true;
  QPointer<QWidget> content_;
  QPointer<Timer> timer_;
  QList<QMetaObject::Connection> watches_;
  bool syncQueued_ = false;
};

}  // namespace kivo::ui
