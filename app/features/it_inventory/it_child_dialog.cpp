#include "features/it_inventory/it_child_dialog.h"

#include "core/api/json_values.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/controls.h"
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/notices.h"
#include "ui/theme/theme.h"

#include <QCborValue>
#include <QVBoxLayout>

namespace kivo::it_inventory {

ItChildDialog::ItChildDialog(Params params, QWidget* parent) : KivoModal({}, parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("it-child-dialog"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  error_ = new ui::Notice({{}, ui::NoticeTone::error, {}, nullptr, QMargins()}, body);
  error_->setObjectName(QStringLiteral("it-child-error"));
  error_->hide();
  column->addWidget(error_);
  for (const ItField& field : params_.fields) {
    auto* text = new ui::TextController(JsonValues::text(params_.values, field.key), this);
    texts_.insert(field.key, text);
    auto* box = new QWidget(body);
    auto* fieldColumn = new QVBoxLayout(box);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(4);
    ui::KivoInput::Params p;
    p.controller = text;
    p.required = field.required;
    p.key = QStringLiteral("it-child-") + field.key;
    if (field.type == QLatin1String("area")) {
      p.minLines = 2;
      p.maxLines = 8;
    }
    p.onChanged = [this](const QString&) {
      if (tried_) refresh();
    };
    auto* input = new ui::KivoInput(p, box);
    inputs_.insert(field.key, input);
    fieldColumn->addWidget(input);
    if (params_.hints.contains(field.key)) {
      auto* hint = new ui::Label({}, box);
      hint->setObjectName(QStringLiteral("it-child-") + field.key + QStringLiteral("-hint"));
      hint->setWordWrap(true);
      hint->setMaxLines(3);
      hints_.insert(field.key, hint);
      fieldColumn->addWidget(hint);
    }
    if (field.required) {
      auto* missing = new ui::Label({}, box);
      missing->setObjectName(QStringLiteral("it-child-") + field.key + QStringLiteral("-error"));
      missing->hide();
      required_.insert(field.key, missing);
      fieldColumn->addWidget(missing);
    }
    column->addWidget(box);
  }
  const FormButtons buttons = setForm(body, QStringLiteral("it.ui.cancel"), QStringLiteral("it.ui.save"),
                                      QStringLiteral("it-child-"), kWidth, [this] { return submit(); });
  cancel_ = buttons.cancel;
  saveButton_ = buttons.save;
  TranslationsScope::watch(this, [this] { retranslate(); });
  retranslate();
}

ItChildDialog::~ItChildDialog() = default;

ui::KivoInput* ItChildDialog::input(const QString& fieldKey) const { return inputs_.value(fieldKey); }

QCborMap ItChildDialog::record() const {
  QCborMap out;
  for (const ItField& field : params_.fields) {
    const QString text = texts_.value(field.key)->text().trimmed();
    out.insert(field.key, text.isEmpty() ? QCborValue(QCborValue::Null) : QCborValue(text));
  }
  return out;
}

void ItChildDialog::retranslate() {
  const Translations& t = TranslationsScope::of(this);
  KivoModal::Params p = params();
  p.title = t.orRaw(params_.title);
  setParams(p);
  for (const ItField& field : params_.fields) {
    ui::KivoInput* input = inputs_.value(field.key);
    ui::KivoInput::Params ip = input->params();
    ip.label = params_.label ? params_.label(t, field.key) : field.key;
    input->setParams(ip);
    if (ui::Label* hint = hints_.value(field.key)) hint->setText(t.orRaw(params_.hints.value(field.key)));
  }
  refresh();
}

void ItChildDialog::refresh() {
  const ui::Theme& theme = ui::Theme::of(this);
  const QCborMap values = record();
  for (const ItField& field : params_.fields) {
    ui::KivoInput* input = inputs_.value(field.key);
    if (input->params().enabled == saving_) {
      ui::KivoInput::Params ip = input->params();
      ip.enabled = !saving_;
      input->setParams(ip);
    }
    if (ui::Label* hint = hints_.value(field.key))
      hint->setTextStyle(theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    if (ui::Label* missing = required_.value(field.key)) {
      missing->setText(i18n::text(QStringLiteral("business.actions.required")));
      missing->setTextStyle(theme.text.bodySmall, theme.scheme.error);
      missing->setVisible(tried_ && values.value(field.key).isNull());
    }
  }
  error_->setParams({saveError_, ui::NoticeTone::error, {}, nullptr, QMargins()});
  error_->setVisible(!saveError_.isEmpty());
  saveButton_->setEnabled(!saving_);
  cancel_->setEnabled(!saving_);
}

QCoro::Task<> ItChildDialog::submit() {
  if (isBusy()) co_return;
  tried_ = true;
  const QCborMap values = record();
  bool complete = true;
  for (const ItField& field : params_.fields)
    if (field.required && values.value(field.key).isNull()) complete = false;
  refresh();
  if (!complete) co_return;
  if (!params_.save) {
    ui::modal::closeDialog(this, QVariant::fromValue(values));
    co_return;
  }
  QPointer<ItChildDialog> self(this);
  QString failure;
  {
    auto guard = busyGuard();
    saving_ = true;
    saveError_.clear();
    refresh();
    const SaveFn save = params_.save;
    QCoro::Task<QString> sending = save(values);
    failure = co_await std::move(sending);
    if (!self) co_return;
    saving_ = false;
  }
  if (failure.isEmpty()) {
    ui::modal::closeDialog(this, QVariant::fromValue(values));
    co_return;
  }
  saveError_ = failure;
  refresh();
}

QCoro::Task<QVariant> ItChildDialog::show(QWidget* context, Params params) {
  const std::function<QWidget*()> build = [params]() -> QWidget* { return new ItChildDialog(params); };
  QCoro::Task<QVariant> dialog = ui::modal::showKivoDialog(context, build);
  const QVariant result = co_await std::move(dialog);
  co_return result;
}

}  // namespace kivo::it_inventory
