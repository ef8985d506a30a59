#include "core/library/local_edit_watcher.h"

#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace kivo {

LocalEditWatch::~LocalEditWatch() = default;
LocalEditWatcher::~LocalEditWatcher() = default;

namespace local_edit_watcher_detail {

// One inotify instance watching one folder; its descriptor is read when the
// event loop sees it readable.
class InotifyWatch final : public LocalEditWatch {
 public:
  explicit InotifyWatch(const QString& directory) : directory_(directory) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) {
      const QByteArray native = QFile::encodeName(directory);
      // Every kind of change; reads (open, access, close without writing)
      // change nothing and would make every check of the copy report itself.
      const uint32_t mask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE |
                            IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
      if (::inotify_add_watch(fd_, native.constData(), mask) < 0) {
        const int code = errno;
        ::close(fd_);
        fd_ = -1;
        failLater(directory + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code)));
        return;
      }
      notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
      connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
    } else {
      failLater(QStringLiteral("inotify: ") + QString::fromLocal8Bit(std::strerror(errno)));
    }
  }
  ~InotifyWatch() override { stop(); }

  void cancel() override {
    done_ = true;
    stop();
  }

 private:
  void failLater(const QString& error) {
    QPointer<InotifyWatch> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, error] {
          if (!self || self->done_) return;
          self->done_ = true;
          Q_EMIT self->failed(error);
        },
        Qt::QueuedConnection);
  }

  void stop() {
    if (notifier_) {
      notifier_->setEnabled(false);
      delete notifier_;
      notifier_ = nullptr;
    }
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }

  void drain() {
    alignas(struct inotify_event) char buffer[16 * 1024];
    QPointer<InotifyWatch> self(this);
    while (self && !done_ && fd_ >= 0) {
      const ssize_t length = ::read(fd_, buffer, sizeof buffer);
      if (length < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        const QString error = QStringLiteral("inotify: ") + QString::fromLocal8Bit(std::strerror(errno));
        done_ = true;
        stop();
        Q_EMIT failed(error);
        return;
      }
      if (length == 0) return;
      for (ssize_t offset = 0; offset < length && self && !done_;) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + offset);
        offset += ssize_t(sizeof(struct inotify_event)) + event->len;
        if (event->mask & IN_Q_OVERFLOW) {
          // Events were lost: report the folder itself so the copy is checked.
          Q_EMIT path(directory_);
          continue;
        }
        if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
          done_ = true;
          stop();
          Q_EMIT ended();
          return;
        }
        // A move inside the folder arrives as IN_MOVED_FROM and IN_MOVED_TO,
        // one per name: both the source and the destination are reported.
        const QString name = event->len ? QFile::decodeName(event->name) : QString();
        Q_EMIT path(name.isEmpty() ? directory_ : directory_ + QLatin1Char('/') + name);
      }
    }
  }

  QString directory_;
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  bool done_ = false;
};

}  // namespace local_edit_watcher_detail

std::unique_ptr<LocalEditWatch> DirectoryLocalEditWatcher::watch(const QString& directory) {
  return std::make_unique<local_edit_watcher_detail::InotifyWatch>(directory);
}

namespace local_edit_io {
std::unique_ptr<LocalEditWatcher> createLocalEditWatcher() { return std::make_unique<DirectoryLocalEditWatcher>(); }
}  // namespace local_edit_io

}  // namespace kivo
