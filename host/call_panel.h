#pragma once
// The floating incoming-call panel: a small frameless window in the top
// right corner of the screen, above other windows, with the caller, the
// workspace and the Decline and Answer buttons. It never takes the focus:
// it can show over another application while the user types there.
#include <QRect>
#include <QVariantMap>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

namespace kivo::host {

class CallPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr QSize kSize{340, 184};
  static constexpr int kEdge = 20;
  static constexpr int kRadius = 16;

  // `call`: the fields of "showDesktopCall" ("title", "kind", "workspace").
  explicit CallPanel(const QVariantMap& call, QWidget* parent = nullptr);

  // The texts the panel shows for `call`, with their defaults.
  static QString headerText(const QVariantMap& call);
  static QString titleText(const QVariantMap& call);
  static QString workspaceText(const QVariantMap& call);
  // Where the panel goes: 20 from the right and top edges of the first
  // area given (the primary screen's, then the main window's screen's),
  // else of 1024 × 768 at the origin.
  static QPoint origin(const std::optional<QRect>& primaryArea, const std::optional<QRect>& windowArea);
  // Places the panel by the screens connected now; `window` is the main
  // window (may be null).
  void place(const QWidget* window);

  QPushButton* declineButton() const { return decline_; }
  QPushButton* answerButton() const { return answer_; }

 Q_SIGNALS:
  void answered();
  void declined();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QPushButton* decline_;
  QPushButton* answer_;
};

}  // namespace kivo::host
