#pragma once
// The row of a send still in the outbox: the user's avatar and name at a
// block start, the body (dimmed while it is being sent), and a status line
// with the failure or "sending", a retry button once it failed and a remove
// button. Compact rows line up with the message tiles; expanded rows are a
// bubble on the end side, like the user's own messages.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <functional>
#include <optional>

namespace kivo::ui {
class KitIconButton;
class Label;
}  // namespace kivo::ui

namespace kivo::features {

class KIVO_APP_EXPORT PendingRow : public ui::KitWidget {
  Q_OBJECT
 public:
  static constexpr int kBubbleMax = 560;
  struct Params {
    QCborMap message;  // the pending message ("client_ref", "body", "author", "_failed")
    std::optional<QCborMap> previous;
    bool compact = true;
    std::function<void()> onRetry;
    std::function<void()> onRemove;
  };
  explicit PendingRow(Params params, QWidget* parent = nullptr);
  bool failed() const;
  QString statusText() const;
  ui::Label* statusLabel() const { return status_; }
  ui::Label* bodyLabel() const { return body_; }
  ui::KitIconButton* retryButton() const { return retry_; }
  ui::KitIconButton* removeButton() const { return remove_; }

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  Params params_;
  bool start_ = true;
  ui::Label* name_ = nullptr;
  ui::Label* body_;
  ui::Label* status_;
  ui::KitIconButton* retry_;
  ui::KitIconButton* remove_;
  QWidget* bubble_ = nullptr;
};

}  // namespace kivo::features
