#include "ui/shell/sidebar_customize.h"

#include "core/app_hub/workspace_app.h"
#include "core/i18n/text.h"
#include "core/i18n/translations_scope.h"
#include "core/sidebar_order/sidebar_order.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/notices.h"
#include "ui/kit/select.h"
#include "ui/theme/icons.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace kivo::ui {

namespace sidebar_customize_detail {

// The drag handle of a row: a press on it starts a drag, the release drops
// the row where the pointer is.
class DragHandle : public QWidget {
 public:
  DragHandle(std::function<void(QPoint)> onDrop, QWidget* parent)
      : QWidget(parent), m_onDrop(std::move(onDrop)) {
    setCursor(Qt::OpenHandCursor);
    setFixedSize(28, 28);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !isEnabled()) return QWidget::mousePressEvent(event);
    m_dragging = true;
    setCursor(Qt::ClosedHandCursor);
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!m_dragging || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
    event->accept();
    if (auto fn = m_onDrop) fn(event->globalPosition().toPoint());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const Theme& t = Theme::of(this);
    QColor colour = t.scheme.onSurfaceVariant;
    if (!isEnabled()) colour.setAlphaF(0.38);
    icons::paint(&p, rect(), QStringLiteral("drag_indicator"), 20, colour);
  }

 private:
  std::function<void(QPoint)> m_onDrop;
  bool m_dragging = false;
};

// One entry of the list: icon, title, hide toggle, move up, move down and
// the drag handle.
class Row : public QWidget {
 public:
  Row(const QString& id, QWidget* parent) : QWidget(parent), id(id) {
    setObjectName(QStringLiteral("sidebar-row-") + id);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(4, 2, 0, 2);
    line->setSpacing(8);
    icon = new IconView(app_hub::workspaceAppIcon(id), 20, {}, this);
    title = new Label({}, this);
    title->setElideMode(Qt::ElideRight);
    hideToggle = new KitIconButton({}, this);
    hideToggle->setObjectName(QStringLiteral("sidebar-hide-") + id);
    up = new KitIconButton({}, this);
    up->setObjectName(QStringLiteral("sidebar-up-") + id);
    down = new KitIconButton({}, this);
    down->setObjectName(QStringLiteral("sidebar-down-") + id);
    line->addWidget(icon);
    line->addWidget(title, 1);
    line->addWidget(hideToggle);
    line->addWidget(up);
    line->addWidget(down);
  }

  void addHandle(DragHandle* h) {
    handle = h;
    layout()->addWidget(h);
  }

  void present(bool hidden, bool first, bool last, bool isStart, bool editable) {
    const Theme& t = Theme::of(this);
    const QString text = sidebar_order::sidebarTitle(id, TranslationsScope::of(this));
    title->setText(text);
    title->setTextStyle(t.text.bodyMedium, hidden ? t.scheme.onSurfaceVariant : t.scheme.onSurface);
    icon->setColor(hidden ? t.scheme.onSurfaceVariant : t.scheme.primary);
    const QString separator = QStringLiteral(" · ");
    hideToggle->setParams({hidden ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                     i18n::text(hidden ? QStringLiteral("p3Desktop.sidebar.show")
                                       : QStringLiteral("p3Desktop.sidebar.hide")) +
                         separator + text,
                     {}});
    up->setParams({QStringLiteral("arrow_upward"), i18n::text(QStringLiteral("sidebar.moveUp")) + separator + text, {}});
    down->setParams(
        {QStringLiteral("arrow_downward"), i18n::text(QStringLiteral("sidebar.moveDown")) + separator + text, {}});
    hideToggle->setEnabled(editable && !isStart);
    up->setEnabled(editable && !first);
    down->setEnabled(editable && !last);
    if (handle) handle->setEnabled(editable);
  }

  QString id;
  IconView* icon = nullptr;
  Label* title = nullptr;
  KitIconButton* hideToggle = nullptr;
  KitIconButton* up = nullptr;
  KitIconButton* down = nullptr;
  DragHandle* handle = nullptr;
};

}  // namespace sidebar_customize_detail

using sidebar_customize_detail::DragHandle;
using sidebar_customize_detail::Row;

SidebarCustomizeDialog::SidebarCustomizeDialog(SidebarOrder* order, QWidget* parent)
    : KivoModal({}, parent), m_order(order) {
  if (order) {
    m_mode = order->uncertain() ? Mode::Retry : Mode::Edit;
    m_entries = order->resolved(true);
    m_hidden = order->hidden();
    m_start = order->startPage();
  }
  m_editor = m_mode == Mode::Edit;

  m_body = new QWidget;
  auto* column = new QVBoxLayout(m_body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  m_notice = new Notice({{}, NoticeTone::error, {}, nullptr, QMargins()}, m_body);
  m_notice->hide();
  column->addWidget(m_notice);
  m_uncertainText = new Label({}, m_body);
  m_uncertainText->setWordWrap(true);
  column->addWidget(m_uncertainText);
  m_rule = new Label({}, m_body);
  m_rule->setWordWrap(true);
  column->addWidget(m_rule);

  KivoSelectFormField::Params select;
  select.onChanged = [this](const QVariant& value) { chooseStart(value); };
  m_startSelect = new KivoSelectFormField(select, m_body);
  column->addWidget(m_startSelect);

  m_rowsBox = new QWidget(m_body);
  m_rowsLayout = new QVBoxLayout(m_rowsBox);
  m_rowsLayout->setContentsMargins(0, 0, 0, 0);
  m_rowsLayout->setSpacing(0);
  for (const QString& id : m_entries) {
    auto* row = new Row(id, m_rowsBox);
    connect(row->hideToggle, &QAbstractButton::clicked, this, [this, id] { toggleHidden(id); });
    connect(row->up, &QAbstractButton::clicked, this, [this, id] {
      const int at = int(m_entries.indexOf(id));
      moveEntry(at, at - 1);
    });
    connect(row->down, &QAbstractButton::clicked, this, [this, id] {
      const int at = int(m_entries.indexOf(id));
      moveEntry(at, at + 1);
    });
    row->addHandle(new DragHandle(
        [this, id](QPoint globalPos) { moveEntry(int(m_entries.indexOf(id)), dropIndex(id, globalPos)); }, row));
    m_rows.insert(id, row);
  }
  column->addWidget(m_rowsBox);
  m_rule->setVisible(m_editor);
  m_startSelect->setVisible(m_editor);
  m_rowsBox->setVisible(m_editor);

  m_resetButton = new KitButton(QStringLiteral("sidebar.reset"), KitButton::Variant::Text);
  m_resetButton->setObjectName(QStringLiteral("sidebar-reset"));
  m_cancel = new KitButton(QStringLiteral("common.cancel"), KitButton::Variant::Outlined);
  m_cancel->setObjectName(QStringLiteral("sidebar-cancel"));
  m_save = new KitButton(QStringLiteral("common.save"), KitButton::Variant::Filled);
  m_save->setObjectName(QStringLiteral("sidebar-save"));
  m_retry = new KitButton(QStringLiteral("common.retry"), KitButton::Variant::Filled);
  m_retry->setObjectName(QStringLiteral("sidebar-retry"));
  connect(m_resetButton, &QAbstractButton::clicked, this, [this] { reset(); });
  connect(m_cancel, &QAbstractButton::clicked, this, [this] {
    if (!isBusy()) modal::closeDialog(this);
  });
  connect(m_save, &QAbstractButton::clicked, this, [this] { send(false); });
  connect(m_retry, &QAbstractButton::clicked, this, [this] { send(true); });

  setParams({QString(), m_body, {m_resetButton, m_cancel, m_save, m_retry}, 520, false});
  if (m_order) connect(m_order, &SidebarOrder::changed, this, [this] { refresh(); });
  TranslationsScope::watch(this, [this] { retranslate(); });
  retranslate();
  environmentChanged();
}

SidebarCustomizeDialog::~SidebarCustomizeDialog() = default;

void SidebarCustomizeDialog::retranslate() {
  KivoModal::Params p = params();
  p.title = i18n::text(QStringLiteral("sidebar.customize"));
  setParams(p);
  m_rule->setText(i18n::text(QStringLiteral("p3Desktop.sidebar.landingRule")));
  m_uncertainText->setText(i18n::text(QStringLiteral("businessWidgets.uncertain")));
  refresh();
}

void SidebarCustomizeDialog::environmentChanged() {
  KivoModal::environmentChanged();
  if (!m_retry) return;  // still being built
  const Theme& t = theme();
  m_rule->setTextStyle(t.text.bodyMedium, t.scheme.onSurfaceVariant);
  m_uncertainText->setTextStyle(t.text.bodyMedium, t.scheme.onSurface);
  refresh();
}

void SidebarCustomizeDialog::moveEntry(int from, int to) {
  if (from < 0 || from >= m_entries.size()) return;
  to = std::clamp(to, 0, int(m_entries.size()) - 1);
  if (from == to) return;
  m_entries.move(from, to);
  m_reset = false;
  refresh();
}

int SidebarCustomizeDialog::dropIndex(const QString& id, const QPoint& globalPos) const {
  // The number of other rows whose middle lies above the pointer.
  const int y = m_rowsBox->mapFromGlobal(globalPos).y();
  int index = 0;
  for (const QString& other : m_entries) {
    if (other == id) continue;
    if (const Row* row = m_rows.value(other); row && row->geometry().center().y() < y) ++index;
  }
  return index;
}

void SidebarCustomizeDialog::toggleHidden(const QString& id) {
  if (m_hidden.contains(id)) {
    m_hidden.removeAll(id);
  } else {
    m_hidden.append(id);
  }
  refresh();
}

void SidebarCustomizeDialog::chooseStart(const QVariant& value) {
  const QString id = value.toString();
  m_start = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
  refresh();
}

void SidebarCustomizeDialog::reset() {
  if (!m_order) return;
  m_entries = SidebarOrder::defaults(m_order->me());
  m_hidden.clear();
  m_start.reset();
  m_reset = true;
  refresh();
}

QCoro::Task<> SidebarCustomizeDialog::send(bool again) {
  if (!m_order || m_working || m_order->saving() || (!again && m_mode != Mode::Edit)) co_return;
  QPointer<SidebarCustomizeDialog> self(this);
  const QPointer<SidebarOrder> order = m_order;
  {
    auto guard = busyGuard();
    m_working = true;
    m_error.clear();
    refresh();
    QCoro::Task<> sending = again ? order->retry() : order->configure(m_entries, m_hidden, m_start, m_reset);
    co_await std::move(sending);
    if (!self) co_return;
    m_working = false;
  }
  if (order && order->error().isEmpty()) {
    modal::closeDialog(this, true);
    co_return;
  }
  // Every choice stays. An uncertain save can only be retried; a definite
  // failure frees the editor again (a new save goes out with a new key).
  m_error = order ? order->error() : QString();
  if (order && order->uncertain()) {
    m_mode = Mode::Retry;
  } else if (m_editor) {
    m_mode = Mode::Edit;
  }
  refresh();
}

void SidebarCustomizeDialog::refreshSelect() {
  KivoSelectFormField::Params p = m_startSelect->params();
  QList<KivoMenuItem> items;
  items.append({QString(), new Label(i18n::text(QStringLiteral("p3Desktop.sidebar.defaultStart"))), true});
  const Translations& translations = TranslationsScope::of(this);
  for (const QString& id : m_entries)
    items.append({id, new Label(sidebar_order::sidebarTitle(id, translations)), !m_hidden.contains(id)});
  p.items = items;
  p.initialValue = m_start && m_entries.contains(*m_start) ? *m_start : QString();
  p.decoration.labelText = i18n::text(QStringLiteral("p3Desktop.sidebar.startApp"));
  p.key = QStringLiteral("sidebar-start-") + m_start.value_or(QStringLiteral("default"));
  m_startSelect->setParams(p);
}

void SidebarCustomizeDialog::refresh() {
  const bool busy = m_working || (m_order && m_order->saving());
  const bool editable = m_mode == Mode::Edit && !busy;
  for (const QString& id : m_entries) {
    Row* row = m_rows.value(id);
    if (!row) continue;
    m_rowsLayout->removeWidget(row);
    m_rowsLayout->addWidget(row);
  }
  for (qsizetype i = 0; i < m_entries.size(); ++i) {
    if (Row* row = m_rows.value(m_entries[i]))
      row->present(m_hidden.contains(m_entries[i]), i == 0, i == m_entries.size() - 1, m_start == m_entries[i],
                editable);
  }
  refreshSelect();
  m_startSelect->setEnabled(editable);
  m_notice->setParams({m_error, NoticeTone::error, {}, nullptr, QMargins()});
  m_notice->setVisible(!m_error.isEmpty());
  m_uncertainText->setVisible(m_mode == Mode::Retry);
  m_resetButton->setVisible(m_mode == Mode::Edit);
  m_save->setVisible(m_mode == Mode::Edit);
  m_retry->setVisible(m_mode == Mode::Retry);
  m_resetButton->setEnabled(editable);
  m_save->setEnabled(editable);
  m_retry->setEnabled(!busy);
  m_cancel->setEnabled(!m_working);
}

}  // namespace kivo::ui

namespace kivo::sidebar_order {

QCoro::Task<> customizeSidebar(QWidget* context, SidebarOrder* order) {
  const QPointer<QWidget> view(context);
  const QPointer<SidebarOrder> model(order);
  if (!model) co_return;
  co_await model->ready();
  if (!view || !model || model->saving()) co_return;
  const std::function<QWidget*()> build = [model]() -> QWidget* { return new ui::SidebarCustomizeDialog(model.data()); };
  QCoro::Task<QVariant> dialog = ui::modal::showKivoDialog(view.data(), build);
  co_await std::move(dialog);
}

}  // namespace kivo::sidebar_order
