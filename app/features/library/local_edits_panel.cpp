#include "features/library/local_edits_panel.h"

#include <QBoxLayout>
#include <QCborValue>
#include <QFrame>
#include <QScrollArea>

#include <algorithm>

#include "core/api/error_text.h"
#include "core/api/json_values.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/library/local_edit_files.h"
#include "core/library/local_edit_service.h"
#include "core/session/session.h"
#include "ui/kit/controls.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/label.h"
#include "ui/shell/office_feedback.h"
#include "ui/theme/theme.h"

namespace kivo::ui {

namespace local_edits_panel_detail {

// Full stop and the other dots that end a name's stem in some scripts.
bool holdsDot(const QString& name) {
  static const QString dots = QStringLiteral(".\u2024\uFE52\uFF0E\u3002\uFF61");
  for (const QChar c : name)
    if (dots.contains(c)) return true;
  return false;
}

bool flagOf(const QCborValue& value) {
  return value.isTrue() || (value.isInteger() && value.toInteger() == 1) ||
         (value.isDouble() && value.toDouble() == 1.0);
}

}  // namespace local_edits_panel_detail

namespace local_edits {

QString localDocumentName(const LibraryItem& item) {
  const QString name = JsonValues::text(item.record(), QStringLiteral("name"));
  const QString extension = JsonValues::text(item.record(), QStringLiteral("extension"));
  if (!extension.isEmpty() && !local_edits_panel_detail::holdsDot(local_edit_files::localBasename(name)))
    return name + QLatin1Char('.') + extension;
  return name;
}

bool canOpenLocal(const LibraryItem& item) {
  return local_edit::localEditingAvailable() && item.kind() != QStringLiteral("folders") &&
         local_edits_panel_detail::flagOf(item.record().value(QStringLiteral("can_edit"))) &&
         local_edit::isLocalEditNameAllowed(localDocumentName(item));
}

QCoro::Task<bool> confirm(QWidget* context, QString messageKey, QString actionKey) {
  const bool confirmed = co_await officeConfirm(context, i18n::text(messageKey), i18n::text(actionKey));
  co_return confirmed;
}

QCoro::Task<> openLocalDocument(QWidget* context, Session* session, LibraryItem item) {
  if (!canOpenLocal(item) || !session) co_return;
  const QPointer<QWidget> shown(context);
  const QPointer<Session> owner(session);
  const bool confirmed =
      co_await confirm(context, QStringLiteral("localEdit.consequence"), QStringLiteral("localEdit.open"));
  if (!confirmed || !owner) co_return;
  LocalEditService* service = localEditsOf(*owner);
  if (!service) co_return;
  const qint64 id = JsonValues::number(item.record(), QStringLiteral("id"));
  const bool canEdit = local_edits_panel_detail::flagOf(item.record().value(QStringLiteral("can_edit")));
  try {
    co_await service->open(id, localDocumentName(item), canEdit);
  } catch (const std::exception& e) {
    if (shown && shown->isVisible()) theme::showError(shown, e);
  }
}

}  // namespace local_edits

LocalEditsPanel::LocalEditsPanel(LocalEditService* service, std::optional<qint64> document, QWidget* parent)
    : KitWidget(parent), service_(service), document_(document) {
  setObjectName(QStringLiteral("local-edits-panel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("local-edits-scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  column->addWidget(scroll_);
  if (service_) connect(service_, &LocalEditService::changed, this, &LocalEditsPanel::rebuild);
  TranslationsScope::watch(this, [this] { rebuild(); });
  refreshEnvironment(true);
}

LocalEditsPanel::~LocalEditsPanel() = default;

void LocalEditsPanel::environmentChanged() { rebuild(); }

QString LocalEditsPanel::stateText(const LocalEdit& edit) {
  QCborMap arguments;
  arguments.insert(QStringLiteral("version"), edit.baseVersion);
  return i18n::text(Translations::keyed(QStringLiteral("localEdit.") + localEditStateName(edit.state), arguments));
}

QWidget* LocalEditsPanel::row(qint64 document) const {
  return rows_ ? rows_->findChild<QWidget*>(QStringLiteral("local-edit-%1").arg(document)) : nullptr;
}

QSize LocalEditsPanel::sizeHint() const { return {240, rows_ ? height() : 0}; }

QSize LocalEditsPanel::minimumSizeHint() const { return {0, rows_ ? height() : 0}; }

void LocalEditsPanel::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  fitHeight();
}

// Shrunk to its content, scrolling beyond the limit.
void LocalEditsPanel::fitHeight() {
  if (!rows_) return;
  const int available = width() > 0 ? width() : 480;
  const int content = rowsLayout_->hasHeightForWidth() ? rowsLayout_->totalHeightForWidth(available)
                                                       : rows_->sizeHint().height();
  const int wanted = std::min(content, kMaxHeight);
  if (wanted != height() || maximumHeight() != wanted) {
    setFixedHeight(wanted);
    updateGeometry();
  }
}

void LocalEditsPanel::rebuild() {
  QList<const LocalEdit*> shown;
  if (service_)
    for (const LocalEdit* edit : service_->edits())
      if (!document_ || edit->document == *document_) shown.append(edit);
  if (rows_) {
    scroll_->takeWidget();
    rows_->deleteLater();
    rows_ = nullptr;
    rowsLayout_ = nullptr;
  }
  if (shown.isEmpty()) {
    // No edit: an empty box of no size.
    setVisible(false);
    setFixedHeight(0);
    updateGeometry();
    return;
  }
  rows_ = new QWidget;
  rows_->setAutoFillBackground(false);
  rowsLayout_ = new QVBoxLayout(rows_);
  rowsLayout_->setContentsMargins(0, 4, 0, 4);
  rowsLayout_->setSpacing(12);
  for (const LocalEdit* edit : shown) rowsLayout_->addWidget(buildRow(*edit));
  scroll_->setWidget(rows_);
  setVisible(true);
  fitHeight();
}

QWidget* LocalEditsPanel::buildRow(const LocalEdit& edit) {
  const Theme& t = theme();
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("local-edit-%1").arg(edit.document));
  auto* lines = new QVBoxLayout(row);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(2);
  auto addLine = [&](const QString& name, const QString& text, const QColor& color, bool strong) {
    auto* label = new Label(text, row);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextStyle(strong ? t.text.bodyMedium : t.text.bodySmall, color);
    lines->addWidget(label);
  };
  addLine(QStringLiteral("local-edit-title"), edit.name + QStringLiteral(" · ") + stateText(edit), t.scheme.onSurface,
          true);
  if (!edit.error.isEmpty()) addLine(QStringLiteral("local-edit-error"), i18n::text(edit.error), t.scheme.error, false);
  if (edit.uncertain)
    addLine(QStringLiteral("local-edit-uncertain"), i18n::text(QStringLiteral("localEdit.uncertain")),
            t.scheme.onSurfaceVariant, false);
  if (edit.state == LocalEditState::conflict)
    addLine(QStringLiteral("local-edit-conflict-help"), i18n::text(QStringLiteral("localEdit.conflictHelp")),
            t.scheme.onSurfaceVariant, false);

  auto* actions = new QWidget(row);
  auto* flow = new FlowLayout(actions, 8, 4);
  const qint64 document = edit.document;
  auto addAction = [&](const QString& key, Action action) {
    auto* button = new KitButton({KitButton::Variant::Text, key});
    button->setObjectName(QStringLiteral("local-edit-action-") + key.mid(key.indexOf(QLatin1Char('.')) + 1));
    connect(button, &QAbstractButton::clicked, this, [this, document, action] { act(document, action); });
    flow->addWidget(button);
  };
  if (edit.state == LocalEditState::failed) addAction(QStringLiteral("common.retry"), Action::retry);
  if (edit.state == LocalEditState::conflict) addAction(QStringLiteral("localEdit.serverCopy"), Action::serverCopy);
  addAction(QStringLiteral("localEdit.stop"), Action::stop);
  addAction(QStringLiteral("localEdit.discard"), Action::discard);
  lines->addWidget(actions);
  return row;
}

QCoro::Task<> LocalEditsPanel::act(qint64 document, Action action) {
  const QPointer<LocalEditsPanel> self(this);
  QString message;
  QString label;
  switch (action) {
    case Action::retry: break;
    case Action::serverCopy:
      message = QStringLiteral("localEdit.replaceConsequence");
      label = QStringLiteral("localEdit.serverCopy");
      break;
    case Action::stop:
      message = QStringLiteral("localEdit.stopConsequence");
      label = QStringLiteral("localEdit.stop");
      break;
    case Action::discard:
      message = QStringLiteral("localEdit.discardConsequence");
      label = QStringLiteral("localEdit.discard");
      break;
  }
  if (!message.isEmpty()) {
    const bool confirmed = co_await local_edits::confirm(this, message, label);
    // Not run once the panel left the screen.
    if (!confirmed || !self || !self->isVisible() || !self->service_) co_return;
  }
  if (!service_) co_return;
  const QPointer<LocalEditService> service = service_;
  try {
    switch (action) {
      case Action::retry: co_await service->retry(document); break;
      case Action::serverCopy: co_await service->downloadAgain(document); break;
      case Action::stop: co_await service->stop(document); break;
      case Action::discard: co_await service->stop(document, true); break;
    }
  } catch (const std::exception& e) {
    if (self && self->isVisible()) theme::showError(self, e);
  }
}

}  // namespace kivo::ui
