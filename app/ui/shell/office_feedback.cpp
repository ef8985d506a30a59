#include "ui/shell/office_feedback.h"

#include "core/business/office_writes.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/modal.h"
#include "ui/kit/notices.h"

#include <QVBoxLayout>

namespace kivo::ui {

namespace office_feedback_detail {

constexpr qreal kConfirmWidth = 420;

// The question of the confirm dialog, in the dialog's text style.
class ConfirmMessage : public KitWidget {
 public:
  explicit ConfirmMessage(const QString& message) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    label_ = new Label(message, this);
    label_->setWordWrap(true);
    column->addWidget(label_);
    setAccessibleName(message);
    refreshEnvironment(true);
  }

 protected:
  void environmentChanged() override {
    label_->setFont(Theme::font(14));
    label_->setTextColor(theme().scheme.onSurface);
  }

 private:
  Label* label_;
};

}  // namespace office_feedback_detail

QCoro::Task<bool> officeConfirm(QWidget* context, QString message, QString confirmLabel) {
  if (!context) co_return false;
  // Named first: a capturing lambda inside a co_await expression is
  // destroyed twice by GCC 12.
  const std::function<QWidget*()> build = [message, confirmLabel] {
    auto* cancel = new KitButton({KitButton::Variant::Text, QStringLiteral("common.cancel")});
    cancel->setObjectName(QStringLiteral("office-confirm-cancel"));
    KitButton::Params ok{KitButton::Variant::Filled};
    if (confirmLabel.isEmpty())
      ok.labelKey = QStringLiteral("common.confirm");
    else
      ok.label = confirmLabel;
    auto* confirm = new KitButton(ok);
    confirm->setObjectName(QStringLiteral("office-confirm-ok"));
    QObject::connect(cancel, &QAbstractButton::clicked, cancel,
                     [cancel] { modal::closeDialog(cancel, false); });
    QObject::connect(confirm, &QAbstractButton::clicked, confirm,
                     [confirm] { modal::closeDialog(confirm, true); });
    return new KivoModal({QString(),
                          new office_feedback_detail::ConfirmMessage(message),
                          {cancel, confirm},
                          office_feedback_detail::kConfirmWidth,
                          false});
  };
  const QVariant answer = co_await modal::showKivoDialog(context, build);
  // A dismissed dialog closes with no value at all.
  const bool confirmed = answer.typeId() == QMetaType::Bool && answer.toBool();
  co_return confirmed;
}

OfficeWrites* createOfficeWrites(Session* session, QWidget* screen, Clock* clock) {
  const QPointer<QWidget> shown(screen);
  OfficeWritesHooks hooks;
  hooks.confirm = [shown](QString message, QString confirmLabel) {
    return officeConfirm(shown.data(), std::move(message), std::move(confirmLabel));
  };
  hooks.flash = [shown, clock](QString text) {
    if (shown) MessageBar::post(shown, text, clock);
  };
  return new OfficeWrites(session, screen, std::move(hooks));
}

OfficeFeedback::OfficeFeedback(OfficeWrites* writes, QWidget* parent, Clock* clock)
    : KitWidget(parent), writes_(writes), clock_(clock) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (writes) connect(writes, &OfficeWrites::changed, this, &OfficeFeedback::sync);
  // Also shows the rows there are now.
  TranslationsScope::watch(this, [this] { sync(); });
  refreshEnvironment(true);
}

KivoBusyBar* OfficeFeedback::busyBar() const {
  return busy_.data();
}
Notice* OfficeFeedback::errorRow() const {
  return error_.data();
}
Notice* OfficeFeedback::uncertainRow() const {
  return uncertain_.data();
}

void OfficeFeedback::sync() {
  const QList<OfficeFeedbackRow> rows = writes_ ? writes_->feedback() : QList<OfficeFeedbackRow>();
  auto* column = static_cast<QVBoxLayout*>(layout());

  // The bar is made when a send starts, so its delay counts from then.
  if (rows.contains(OfficeFeedbackRow::busy)) {
    if (!busy_) {
      busy_ = new KivoBusyBar(this, clock_);
      column->insertWidget(0, busy_);
    }
  } else {
    delete busy_.data();
  }

  const auto place = [&](QPointer<Notice>& row, bool wanted, const char* key, Notice::Params params,
                         int index) {
    if (!wanted) {
      delete row.data();
      return;
    }
    if (row) {
      row->setParams(params);
      return;
    }
    row = new Notice(params, this);
    row->setObjectName(QString::fromLatin1(key));
    column->insertWidget(index, row);
  };
  const bool failed = rows.contains(OfficeFeedbackRow::error);
  place(error_, failed, kErrorKey,
        {writes_ ? writes_->error() : QString(), NoticeTone::error, {}, nullptr, QMargins(0, 8, 0, 8)},
        busy_ ? 1 : 0);
  // Right under the failure text its own space above is enough.
  place(uncertain_, rows.contains(OfficeFeedbackRow::uncertain), kUncertainKey,
        {writes_ ? writes_->t()(QStringLiteral("businessWidgets.uncertain")) : QString(),
         NoticeTone::warning,
         {},
         nullptr,
         QMargins(0, failed ? 0 : 8, 0, 8)},
        column->count());

  // No rows, no room (and no spacing in the screen's layout).
  if (rows.isEmpty()) {
    hide();
  } else if (parentWidget()) {
    show();
  } else {
    // Not placed yet: a show now would make it a window of its own; the
    // layout it joins shows it.
    setAttribute(Qt::WA_WState_ExplicitShowHide, false);
  }
}

}  // namespace kivo::ui
