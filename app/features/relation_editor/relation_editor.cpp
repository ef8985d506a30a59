#include "features/relation_editor/relation_editor.h"

#include "core/api/json_values.h"
#include "core/hr/hr_shared.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "features/hr_shared/hr_feedback.h"
#include "features/relation_editor/relation_editor_state.h"
#include "features/warehouse_ops_shared/ops_choice.h"
#include "ui/kit/controls.h"
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page_list.h"
#include "ui/kit/select.h"
#include "ui/shell/module_registry.h"
#include "ui/shell/page_bar.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kivo::features {

using ui::KitButton;
using ui::Label;

namespace relation_editor_view {

constexpr int kFieldGap = 16;

// The key of the keyed control that holds `widget` (itself or an ancestor
// below `root`), so focus can return to it after a rebuild.
QString keyedAncestor(QWidget* widget, QWidget* root) {
  for (QWidget* w = widget; w && w != root; w = w->parentWidget())
    if (w->objectName().startsWith(QLatin1String("relations-"))) return w->objectName();
  return {};
}

Label* wrappedText(const QString& text, const QString& key, QWidget* parent) {
  auto* label = new Label(text, parent);
  label->setWordWrap(true);
  if (!key.isEmpty()) label->setObjectName(key);
  return label;
}

}  // namespace relation_editor_view

using namespace relation_editor_view;

RelationEditor::RelationEditor(Session* session, bool warning, std::optional<qint64> warningId, QWidget* parent,
                               Clock* clock)
    : KitWidget(parent), session_(session) {
  setObjectName(QStringLiteral("relation-editor"));
  state_ = new RelationEditorState(session, warning, warningId, this);
  const QPointer<RelationEditor> self(this);
  state_->onOpened = [self](qint64 id) {
    if (self) self->openDetail(id);
  };
  state_->onClosed = [self] {
    if (self) self->close();
  };

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = ui::navigation::kivoAppBar({}, this);
  feedback_ = new HrFeedback(state_, nullptr, clock);
  formHost_ = new QWidget;
  formHost_->setObjectName(QStringLiteral("relations-form-host"));
  auto* hostColumn = new QVBoxLayout(formHost_);
  hostColumn->setContentsMargins(0, 0, 0, 0);
  list_ = new ui::KivoPageList({{feedback_, formHost_}, QMargins(24, 24, 24, 24)}, this);
  column->addWidget(bar_);
  column->addWidget(list_, 1);

  connect(state_, &HrState::changed, this, &RelationEditor::redraw);
  TranslationsScope::watch(this, [this] { redraw(); });
  refreshEnvironment(true);
}

RelationEditor::~RelationEditor() = default;

QWidget* RelationEditor::form() const {
  return form_.data();
}

QString RelationEditor::t(const QString& key) const {
  return TranslationsScope::of(this)(key);
}

void RelationEditor::environmentChanged() {
  redraw();
}

void RelationEditor::openDetail(qint64 id) {
  ui::ModuleContext context;
  context.session = session_.data();
  context.id = id;
  // The reporter's own view of a report, not the inspectors'.
  if (!state_->warning()) context.area = QStringLiteral("reporting");
  const QString name = state_->warning() ? QStringLiteral("WarningDetail") : QStringLiteral("ReportDetail");
  ui::Navigator* navigator = ui::Navigator::of(this);
  ui::Route* own = ui::Navigator::routeOf(this);
  if (!navigator || !own) return;
  navigator->push(new ui::Route(ui::Route::Kind::Page, ui::ModuleRegistry::instance().create(name, context), name));
  navigator->removeRoute(own);
}

void RelationEditor::close() {
  ui::Navigator* navigator = ui::Navigator::of(this);
  ui::Route* own = ui::Navigator::routeOf(this);
  if (navigator && own) navigator->removeRoute(own);
}

void RelationEditor::redraw() {
  if (redrawing_) return;
  redrawing_ = true;
  const Translations& tr = TranslationsScope::of(this);
  bar_->setParams({tr(state_->titleKey(), state_->titleArguments())});

  // Focus and scroll position survive the rebuild.
  QWidget* focused = QApplication::focusWidget();
  const QString focusKey = form_ && focused && form_->isAncestorOf(focused) ? keyedAncestor(focused, form_) : QString();
  QScrollBar* scroll = list_->scrollArea() ? list_->scrollArea()->verticalScrollBar() : nullptr;
  const int scrolled = scroll ? scroll->value() : 0;

  if (form_) {
    // Deleted later: the rebuild may run inside a handler of one of its controls.
    // Out of the page at once, so that nothing finds its controls any more.
    form_->hide();
    formHost_->layout()->removeWidget(form_);
    form_->setParent(nullptr);
    form_->deleteLater();
    form_ = nullptr;
  }
  if (!state_->loading() && !state_->failed()) {
    form_ = buildForm();
    formHost_->layout()->addWidget(form_);
    formHost_->show();
  } else {
    formHost_->hide();
  }
  if (!focusKey.isEmpty() && form_) {
    if (auto* target = form_->findChild<QWidget*>(focusKey)) {
      QWidget* proxy = target;
      if (auto* input = qobject_cast<ui::KivoInput*>(target)) proxy = input->focus();
      if (proxy && proxy->isEnabled()) proxy->setFocus(Qt::OtherFocusReason);
    }
  }
  if (scroll && scrolled > 0) {
    const QPointer<QScrollBar> bar(scroll);
    QMetaObject::invokeMethod(
        scroll, [bar, scrolled] {
          if (bar) bar->setValue(scrolled);
        },
        Qt::QueuedConnection);
  }
  redrawing_ = false;
}

QWidget* RelationEditor::buildForm() {
  const Translations& tr = TranslationsScope::of(this);
  const ui::Theme& th = theme();
  const bool blocked = state_->blocked();
  const bool warning = state_->warning();
  auto* form = new QWidget;
  form->setObjectName(QStringLiteral("relations-form"));
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* heading = wrappedText(tr(state_->titleKey(), state_->titleArguments()), QStringLiteral("relations-editor-loaded"), form);
  heading->setTextStyle(th.text.titleLarge, th.scheme.onSurface);
  column->addWidget(heading);
  column->addSpacing(8);
  auto* intro = wrappedText(
      t(warning ? QStringLiteral("hr.warnings.form.subtitle") : QStringLiteral("whistleblowing.report.confidentiality_body")),
      QStringLiteral("relations-intro"), form);
  intro->setTextStyle(th.text.bodyMedium, th.scheme.onSurfaceVariant);
  column->addWidget(intro);
  column->addSpacing(kFieldGap);

  if (warning) {
    ui::KivoInput::Params search;
    search.controller = state_->employeeSearch();
    search.label = t(QStringLiteral("hr.warnings.form.employee_placeholder"));
    search.prefixIcon = QStringLiteral("search");
    search.showCounter = false;
    search.key = QStringLiteral("relations-employee-search");
    const QPointer<RelationEditorState> state(state_);
    search.onSubmitted = [state](const QString& text) {
      if (state) state->lookup(text);
    };
    column->addWidget(new ui::KivoInput(search, form));
    column->addSpacing(8);
    const QCborMap& references = state_->references();
    for (const QCborMap& live : JsonValues::list(references, QStringLiteral("live"))) {
      const QString line = JsonValues::text(live, QStringLiteral("number")) + QStringLiteral(" · ") +
                           JsonValues::text(live, QStringLiteral("subject")) + QStringLiteral(" · ") +
                           JsonValues::text(live, QStringLiteral("valid_until"));
      auto* row = wrappedText(line, QStringLiteral("relations-live"), form);
      row->setTextStyle(th.text.bodyMedium, th.scheme.onSurface);
      column->addWidget(row);
    }
    const QCborValue suggested = references.value(QStringLiteral("suggested_type_id"));
    if (!suggested.isUndefined() && !suggested.isNull()) {
      const HrOptions types = hr_shared::hrOptions(references, QStringLiteral("types"));
      KitButton::Params p;
      p.label = t(QStringLiteral("hr.warnings.form.use_suggested")) + QStringLiteral(" · ") +
                types.label(JsonValues::textOf(suggested));
      p.link = true;
      auto* use = new KitButton(p, form);
      use->setObjectName(QStringLiteral("relations-suggested"));
      use->setEnabled(!blocked);
      connect(use, &QAbstractButton::clicked, this, [state] {
        if (state) state->useSuggested();
      });
      column->addWidget(use, 0, Qt::AlignLeft);
    }
    column->addSpacing(kFieldGap);
  }

  for (const HrField& field : state_->fields()) {
    column->addWidget(fieldControl(field));
    column->addSpacing(kFieldGap);
  }

  auto* help = wrappedText(t(warning ? QStringLiteral("hr.warnings.form.requires_legal_signature_help")
                                     : QStringLiteral("whistleblowing.fields.anonymous_hint")),
                           QStringLiteral("relations-help"), form);
  help->setTextStyle(th.text.bodySmall, th.scheme.onSurfaceVariant);
  column->addWidget(help);
  if (warning) {
    column->addSpacing(8);
    auto* attachments =
        wrappedText(t(QStringLiteral("hr.warnings.form.attachments_save_first")), QStringLiteral("relations-attachments"), form);
    attachments->setTextStyle(th.text.bodySmall, th.scheme.onSurfaceVariant);
    column->addWidget(attachments);
  }
  if (JsonValues::flag(state_->can(), QStringLiteral("create"))) {
    column->addSpacing(kFieldGap);
    auto* save = new KitButton({KitButton::Variant::Filled, warning ? QStringLiteral("hr.warnings.form.actions.save_draft")
                                                                   : QStringLiteral("whistleblowing.report.submit")},
                               form);
    save->setObjectName(QStringLiteral("relations-save"));
    save->setEnabled(!blocked);
    const QPointer<RelationEditorState> state(state_);
    connect(save, &QAbstractButton::clicked, this, [state] {
      if (state) state->save();
    });
    column->addWidget(save, 0, Qt::AlignLeft);
  }
  return form;
}

QWidget* RelationEditor::fieldControl(const HrField& field) {
  const ui::Theme& th = theme();
  const bool blocked = state_->blocked();
  const QString label = t(field.labelKey) + (field.required ? QStringLiteral(" *") : QString());
  const QPointer<RelationEditorState> state(state_);
  const QString id = field.id;

  if (field.kind == QLatin1String("bool")) {
    ui::KitListTile::Params p;
    p.title = t(field.labelKey);
    p.variant = ui::KitListTile::Variant::Switch;
    p.checked = JsonValues::flag(state_->values(), id);
    // Its title lines up with the labels of the other fields.
    auto* edge = new ui::ListTileDefaults(QMargins(0, 0, 0, 0));
    auto* edgeColumn = new QVBoxLayout(edge);
    edgeColumn->setContentsMargins(0, 0, 0, 0);
    auto* tile = new ui::KitListTile(p, edge);
    tile->setObjectName(QStringLiteral("relations-") + id);
    tile->setEnabled(!blocked);
    connect(tile, &QAbstractButton::toggled, this, [state, id](bool on) {
      if (state) state->setValue(id, on);
    });
    edgeColumn->addWidget(tile);
    return edge;
  }

  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  QString error;
  if (field.kind == QLatin1String("id") || field.kind == QLatin1String("select")) {
    box->setObjectName(QStringLiteral("relations-field-") + id);
    std::function<void(std::optional<QString>)> onChanged;
    if (!blocked) {
      onChanged = [state, id](std::optional<QString> chosen) {
        if (!state) return;
        if (id == QLatin1String("user_id"))
          state->selectEmployee(chosen);
        else
          state->setValue(id, chosen ? QCborValue(*chosen) : QCborValue(nullptr));
      };
    }
    auto* select = warehouse_ops_shared::opsChoice(QStringLiteral("relations-") + id, label, state_->choice(id),
                                                   field.options.entries(), std::move(onChanged),
                                                   t(QStringLiteral("hr.form.not_specified")), box);
    column->addWidget(select);
    // The server's word on the field comes first; the form's check after.
    error = state_->fieldError(id).value_or(state_->validationError(id));
  } else {
    ui::KivoInput::Params p;
    p.controller = state_->controller(id);
    p.label = label;
    p.enabled = !blocked;
    p.showCounter = false;
    p.capitalization = ui::TextCapitalization::none;
    if (field.kind == QLatin1String("date")) p.hint = QStringLiteral("YYYY-MM-DD");
    if (field.kind == QLatin1String("multiline")) {
      p.minLines = 4;
      p.maxLines = 4;
    }
    p.key = QStringLiteral("relations-") + id;
    column->addWidget(new ui::KivoInput(p, box));
    const QString own = state_->validationError(id);
    error = !own.isEmpty() ? own : state_->fieldError(id).value_or(QString());
  }
  if (!error.isEmpty()) {
    auto* line = wrappedText(TranslationsScope::of(this).orRaw(error), QStringLiteral("relations-error-") + id, box);
    line->setTextStyle(th.text.bodySmall, th.scheme.error);
    column->addWidget(line);
  }
  return box;
}

}  // namespace kivo::features
