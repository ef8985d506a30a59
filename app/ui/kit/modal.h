#pragma once
// The frame of a small dialog (title with a close button, scrolling body,
// optional footer of actions) with a busy lock, and the call that shows a
// dialog on the nearest navigator and returns the value it is closed with.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>
#include <QVariant>
#include <QCoro/QCoroTask>
#include <functional>

class QScrollArea;

namespace kivo::ui {

class Label;
class KitButton;
class KitIconButton;
class FlowLayout;

class KIVO_APP_EXPORT KivoModal : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QString title;  // empty: no header (title, close button, divider)
    QWidget* body = nullptr;   // owned by the modal
    QList<QWidget*> actions;  // owned by the modal; empty = no footer
    qreal width = 560;
    bool busy = false;
  };
  explicit KivoModal(Params params, QWidget* parent = nullptr);
  void setParams(const Params& params);
  const Params& params() const { return params_; }

  // Busy by its parameters or while a BusyGuard lives.
  bool isBusy() const { return params_.busy || busyCount_ > 0; }
  void setBusy(bool busy);

  // Sets busy for its lifetime and clears it on every way out of the
  // caller's scope (return, exception, co_return). Guards nest.
  class KIVO_APP_EXPORT BusyGuard {
   public:
    explicit BusyGuard(KivoModal* modal);
    ~BusyGuard();
    BusyGuard(BusyGuard&& other) noexcept;
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
    BusyGuard& operator=(BusyGuard&&) = delete;

   private:
    QPointer<KivoModal> modal_;
  };
  [[nodiscard]] BusyGuard busyGuard() { return BusyGuard(this); }

  KitIconButton* closeButton() const { return close_; }
  QWidget* footer() const { return footer_; }
  QScrollArea* scrollArea() const { return scroll_; }
  QWidget* frameBox() const { return frame_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  // The buttons of a form dialog's footer.
  struct FormButtons {
    KitButton* cancel = nullptr;
    KitButton* save = nullptr;
  };
  // Makes `body` the dialog's body over a footer of a text button
  // `cancelKey` (closes the dialog unless busy) and a filled button
  // `saveKey` that runs `submit`; the buttons are named `namePrefix` +
  // "cancel" and + "save".
  FormButtons setForm(QWidget* body, const QString& cancelKey, const QString& saveKey, const QString& namePrefix,
                      qreal width, std::function<QCoro::Task<>()> submit);
  void environmentChanged() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int availableHeight() const;
  void updateBusy();
  Params params_;
  int busyCount_ = 0;
  QWidget* frame_;
  QWidget* header_;
  QWidget* headerDivider_;
  Label* title_;
  KitIconButton* close_;
  QScrollArea* scroll_;
  QWidget* footer_;
  FlowLayout* actions_;
};

namespace modal {
// Shows `builder()`'s widget as a dialog on the nearest navigator of
// `context` over a 35 % black barrier; resumes with the value the dialog is
// closed with (invalid when dismissed). While a KivoModal inside is busy,
// Escape, the barrier and the close button are refused.
KIVO_APP_EXPORT QCoro::Task<QVariant> showKivoDialog(QWidget* context, const std::function<QWidget*()>& builder);
// Closes the dialog holding `inside` with `result`.
KIVO_APP_EXPORT void closeDialog(QWidget* inside, const QVariant& result = {});
}  // namespace modal

}  // namespace kivo::ui
