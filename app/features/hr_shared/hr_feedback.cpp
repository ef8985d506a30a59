#include "features/hr_shared/hr_feedback.h"

#include "core/hr/hr_state.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/controls.h"
#include "ui/kit/loading.h"
#include "ui/kit/notices.h"

#include <QVBoxLayout>

namespace kivo::features {

using ui::KitButton;
using ui::Notice;
using ui::NoticeTone;

HrFeedback::HrFeedback(HrState* state, QWidget* parent, Clock* clock)
    : KitWidget(parent), state_(state), clock_(clock) {
  setObjectName(QStringLiteral("hr-feedback"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (state) connect(state, &HrState::changed, this, &HrFeedback::sync);
  TranslationsScope::watch(this, [this] { sync(); });
  refreshEnvironment(true);
}

ui::KivoBusyBar* HrFeedback::busyBar() const {
  return busy_.data();
}
Notice* HrFeedback::errorRow() const {
  return error_.data();
}
KitButton* HrFeedback::loadRetry() const {
  return loadRetry_.data();
}
Notice* HrFeedback::uncertainRow() const {
  return uncertain_.data();
}
KitButton* HrFeedback::writeRetry() const {
  return writeRetry_.data();
}

void HrFeedback::sync() {
  const QList<HrFeedbackRow> rows = state_ ? state_->feedback() : QList<HrFeedbackRow>();
  auto* column = static_cast<QVBoxLayout*>(layout());
  const Translations& t = TranslationsScope::of(this);

  // The bar is made when the work starts, so its delay counts from then.
  if (rows.contains(HrFeedbackRow::busy)) {
    if (!busy_) {
      busy_ = new ui::KivoBusyBar(this, clock_);
      column->insertWidget(0, busy_);
    }
  } else {
    delete busy_.data();
  }
  int next = busy_ ? 1 : 0;

  const auto notice = [&](QPointer<Notice>& row, bool wanted, const QString& key, const Notice::Params& params) {
    if (!wanted) {
      delete row.data();
      return;
    }
    if (row) {
      row->setParams(params);
    } else {
      row = new Notice(params, this);
      row->setObjectName(key);
      column->insertWidget(next, row);
    }
    ++next;
  };
  const auto button = [&](QPointer<KitButton>& row, bool wanted, const QString& key, bool enabled,
                          void (HrState::*action)()) {
    if (!wanted) {
      delete row.data();
      return;
    }
    if (!row) {
      row = new KitButton(QStringLiteral("common.retry"), KitButton::Variant::Text, this);
      row->setObjectName(key);
      QPointer<HrState> s = state_;
      connect(row, &QAbstractButton::clicked, this, [s, action] {
        if (s) (s.data()->*action)();
      });
      column->insertWidget(next, row, 0, Qt::AlignLeft);
    }
    row->setEnabled(enabled);
    ++next;
  };

  const QString error = state_ ? t.orRaw(state_->error()) : QString();
  notice(error_, rows.contains(HrFeedbackRow::error), QStringLiteral("hr-error"),
         {error, NoticeTone::error, {}, nullptr, QMargins(0, 8, 0, 8)});
  button(loadRetry_, rows.contains(HrFeedbackRow::loadRetry), QStringLiteral("hr-load-retry"),
         state_ && !state_->loading(), &HrState::retryLoad);
  const bool uncertain = rows.contains(HrFeedbackRow::uncertain);
  notice(uncertain_, uncertain, QStringLiteral("hr-uncertain"),
         {t(QStringLiteral("businessWidgets.uncertain")), NoticeTone::warning, {}, nullptr, QMargins(0, 8, 0, 8)});
  button(writeRetry_, uncertain, QStringLiteral("hr-retry"), state_ && !state_->saving(), &HrState::retryWrite);

  if (rows.isEmpty()) {
    hide();
  } else if (parentWidget()) {
    show();
  } else {
    setAttribute(Qt::WA_WState_ExplicitShowHide, false);
  }
}

}  // namespace kivo::features
