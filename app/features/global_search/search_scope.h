#pragma once
// The scope the global search host places above the shell's content: it
// carries the host's `open` to every descendant (`GlobalSearchButton`) and
// signals `changed()` when that operation changes.
#include "app_export.h"

#include <QWidget>
#include <functional>

namespace kivo::features {

class KIVO_APP_EXPORT SearchScope : public QWidget {
  Q_OBJECT
 public:
  explicit SearchScope(QWidget* parent = nullptr);
  // The nearest scope above `widget`; null outside every host.
  static SearchScope* of(const QWidget* widget);

  const std::function<void()>& open() const { return open_; }
  void setOpen(std::function<void()> open);

 Q_SIGNALS:
  void changed();

 private:
  std::function<void()> open_;
};

}  // namespace kivo::features
