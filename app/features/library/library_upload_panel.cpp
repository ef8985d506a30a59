#include "features/library/library_upload_panel.h"

#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "core/api/error_text.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "ui/kit/controls.h"
#include "ui/kit/divider.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/label.h"
#include "ui/kit/tokens.h"
#include "ui/media/file_icon.h"
#include "ui/media/upload_progress.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

namespace kivo::ui {

namespace detail_library_upload_panel {

constexpr int kMaxWidth = 320;
constexpr int kMaxHeightDesktop = 320;
constexpr int kMaxHeightOther = 280;
constexpr int kRadius = 6;

bool isFailed(const LibraryUpload& u) { return !u.done() && u.phase == UploadPhase::failed; }

QString counted(const QString& stem, qsizetype count) {
  QCborMap arguments;
  arguments.insert(QStringLiteral("count"), qint64(count));
  return i18n::text(Translations::keyed(stem + (count == 1 ? QStringLiteral(".one") : QStringLiteral(".other")),
                                        arguments));
}

}  // namespace detail_library_upload_panel

using namespace detail_library_upload_panel;

struct LibraryUploadPanel::Row {
  LibraryUploads::Upload upload;
  QWidget* widget = nullptr;
  KitDivider* divider = nullptr;  // above the row; hidden for the first
  KivoFileIcon* fileIcon = nullptr;
  IconView* stateIcon = nullptr;
  Label* name = nullptr;
  KitIconButton* pause = nullptr;
  KitIconButton* remove = nullptr;
  UploadProgressBar* bar = nullptr;
  Label* status = nullptr;
  Label* bytes = nullptr;
  Label* error = nullptr;
};

QString LibraryUploadPanel::title(const QList<LibraryUploads::Upload>& uploads) {
  qsizetype uploading = 0, failed = 0, notDone = 0;
  for (const LibraryUploads::Upload& u : uploads) {
    if (u->done()) continue;
    ++notDone;
    if (isFailed(*u))
      ++failed;
    else if (!u->paused)
      ++uploading;
  }
  if (uploading > 0) return counted(QStringLiteral("files.upload.uploading"), uploading);
  if (failed > 0) return counted(QStringLiteral("files.upload.attention"), failed);
  if (notDone > 0) return counted(QStringLiteral("files.upload.paused"), notDone);
  return counted(QStringLiteral("files.upload.done"), uploads.size());
}

QString LibraryUploadPanel::statusText(const LibraryUpload& u) {
  if (u.done()) return i18n::text(QStringLiteral("files.upload.status.uploaded"));
  if (isFailed(u)) return i18n::text(QStringLiteral("uploads.phase.failed"));
  if (u.paused)
    return i18n::text(u.running ? QStringLiteral("files.upload.status.pausing") : QStringLiteral("uploads.phase.paused"));
  switch (u.phase) {
    case UploadPhase::uploading: return QString::number(int(u.fraction() * 100)) + QLatin1Char('%');
    case UploadPhase::processing: return i18n::text(QStringLiteral("uploads.phase.processing"));
    case UploadPhase::waiting: return i18n::text(QStringLiteral("uploads.phase.waiting"));
    default: return i18n::text(QStringLiteral("uploads.phase.preparing"));
  }
}

LibraryUploadPanel::LibraryUploadPanel(LibraryUploads* uploads, QWidget* parent) : KitWidget(parent) {
  setObjectName(QStringLiteral("library-upload-panel"));
  setAttribute(Qt::WA_StyledBackground, false);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(1, 1, 1, 1);
  outer->setSpacing(0);

  m_show = new KitButton(KitButton::Params{}, this);
  m_show->setObjectName(QStringLiteral("library-upload-panel-show"));
  connect(m_show, &QAbstractButton::clicked, this, [this] {
    m_hidden = false;
    m_collapsed = false;
    rebuild();
  });
  outer->addWidget(m_show);

  m_header = new QWidget(this);
  auto* header = new QHBoxLayout(m_header);
  header->setContentsMargins(12, 4, 4, 4);
  header->setSpacing(2);
  m_title = new Label(QString(), m_header);
  m_title->setObjectName(QStringLiteral("library-upload-panel-title"));
  m_title->setElideMode(Qt::ElideRight);
  m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  header->addWidget(m_title, 1);
  m_toggle = new KitIconButton(KitIconButton::Params{}, m_header);
  m_toggle->setObjectName(QStringLiteral("library-upload-panel-toggle"));
  connect(m_toggle, &QAbstractButton::clicked, this, [this] { setCollapsed(!m_collapsed); });
  header->addWidget(m_toggle);
  m_hide = new KitIconButton(KitIconButton::Params{QStringLiteral("close"), QStringLiteral("files.upload.hide")}, m_header);
  m_hide->setObjectName(QStringLiteral("library-upload-panel-hide"));
  connect(m_hide, &QAbstractButton::clicked, this, [this] { setHiddenToButton(true); });
  header->addWidget(m_hide);
  outer->addWidget(m_header);

  m_divider = new KitDivider(0, 1.0, this);
  outer->addWidget(m_divider);

  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName(QStringLiteral("library-upload-panel-rows"));
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_scroll->viewport()->setAutoFillBackground(false);
  m_rowsHost = new QWidget(m_scroll);
  m_rowsHost->setAutoFillBackground(false);
  m_rowsLayout = new QVBoxLayout(m_rowsHost);
  m_rowsLayout->setContentsMargins(0, 0, 0, 0);
  m_rowsLayout->setSpacing(0);
  m_rowsLayout->addStretch(1);
  m_scroll->setWidget(m_rowsHost);
  // The rows stand on the card's own surface (setWidget turns filling on).
  m_rowsHost->setAutoFillBackground(false);
  outer->addWidget(m_scroll, 1);

  if (parent) parent->installEventFilter(this);
  TranslationsScope::watch(this, [this] { rebuild(); });
  setUploads(uploads);
  refreshEnvironment(true);
}

LibraryUploadPanel::~LibraryUploadPanel() {
  disconnect(m_listening);
  // The rows' widgets are children of the panel; their records are ours.
  qDeleteAll(m_rows);
}

LibraryUploads* LibraryUploadPanel::uploads() const { return m_uploads.data(); }

void LibraryUploadPanel::setUploads(LibraryUploads* uploads) {
  disconnect(m_listening);
  m_uploads = uploads;
  m_seen.clear();
  if (uploads) {
    for (const LibraryUploads::Upload& u : uploads->uploads()) m_seen.insert(u->id);
    m_listening = connect(uploads, &LibraryUploads::changed, this, &LibraryUploadPanel::changed);
  }
  m_hidden = false;
  m_collapsed = false;
  rebuild();
}

void LibraryUploadPanel::setCollapsed(bool collapsed) {
  if (m_collapsed == collapsed) return;
  m_collapsed = collapsed;
  rebuild();
}

void LibraryUploadPanel::setHiddenToButton(bool hidden) {
  if (m_hidden == hidden) return;
  const bool hadFocus = isAncestorOf(QApplication::focusWidget());
  m_hidden = hidden;
  rebuild();
  // The focus stays in the panel: on the button that brings it back.
  if (hidden && hadFocus) m_show->setFocus(Qt::OtherFocusReason);
}

QWidget* LibraryUploadPanel::row(const QString& uploadId) const {
  const Row* r = m_rows.value(uploadId);
  return r ? r->widget : nullptr;
}

void LibraryUploadPanel::changed() {
  if (!m_uploads) return;
  QSet<QString> current;
  for (const LibraryUploads::Upload& u : m_uploads->uploads()) current.insert(u->id);
  // A new upload brings the panel back, open.
  for (const QString& id : std::as_const(current)) {
    if (!m_seen.contains(id)) {
      m_hidden = false;
      m_collapsed = false;
      break;
    }
  }
  m_seen = current;
  rebuild();
}

int LibraryUploadPanel::controlSize() const { return theme::desktopLayout(this) ? 28 : 40; }
int LibraryUploadPanel::edgeMargin() const { return theme::desktopLayout(this) ? 16 : 12; }

LibraryUploadPanel::Row* LibraryUploadPanel::makeRow(const LibraryUploads::Upload& upload) {
  auto* row = new Row;
  row->upload = upload;
  row->divider = new KitDivider(0, 1.0, m_rowsHost);
  row->widget = new QWidget(m_rowsHost);
  row->widget->setObjectName(QStringLiteral("upload-") + upload->id);
  auto* column = new QVBoxLayout(row->widget);
  column->setContentsMargins(12, 8, 8, 8);
  column->setSpacing(4);

  auto* line = new QHBoxLayout;
  line->setSpacing(8);
  row->fileIcon = new KivoFileIcon(KivoFileIcon::Params{upload->name, QString(), 16}, row->widget);
  line->addWidget(row->fileIcon);
  row->stateIcon = new IconView(QString(), 16, QColor(), row->widget);
  line->addWidget(row->stateIcon);
  row->name = new Label(upload->name, row->widget);
  row->name->setObjectName(QStringLiteral("upload-name"));
  row->name->setElideMode(Qt::ElideRight);
  row->name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  line->addWidget(row->name, 1);
  row->pause = new KitIconButton(KitIconButton::Params{}, row->widget);
  row->pause->setObjectName(QStringLiteral("upload-pause"));
  line->addWidget(row->pause);
  row->remove = new KitIconButton(KitIconButton::Params{}, row->widget);
  row->remove->setObjectName(QStringLiteral("upload-remove"));
  line->addWidget(row->remove);
  column->addLayout(line);

  row->bar = new UploadProgressBar(3, row->widget);
  row->bar->setObjectName(QStringLiteral("upload-bar"));
  column->addWidget(row->bar);

  auto* details = new QWidget(row->widget);
  auto* flow = new FlowLayout(details, 12, 2);
  flow->setContentsMargins(0, 0, 0, 0);
  row->status = new Label(QString(), details);
  row->status->setObjectName(QStringLiteral("upload-status"));
  flow->addWidget(row->status);
  row->bytes = new Label(QString(), details);
  row->bytes->setObjectName(QStringLiteral("upload-bytes"));
  flow->addWidget(row->bytes);
  column->addWidget(details);

  row->error = new Label(QString(), row->widget);
  row->error->setObjectName(QStringLiteral("upload-error"));
  row->error->setWordWrap(true);
  column->addWidget(row->error);

  const QPointer<LibraryUploadPanel> self(this);
  const std::weak_ptr<LibraryUpload> weak = upload;
  connect(row->pause, &QAbstractButton::clicked, this, [self, weak] {
    const LibraryUploads::Upload u = weak.lock();
    if (!self || !u || !self->m_uploads) return;
    LibraryUploads* manager = self->m_uploads;
    self->act(u->paused || isFailed(*u) ? manager->resume(u) : manager->pause(u));
  });
  connect(row->remove, &QAbstractButton::clicked, this, [self, weak] {
    const LibraryUploads::Upload u = weak.lock();
    if (!self || !u || !self->m_uploads) return;
    self->act(self->m_uploads->remove(u));
  });
  return row;
}

void LibraryUploadPanel::updateRow(Row& row, const LibraryUploads::Upload& upload) {
  const LibraryUpload& u = *upload;
  const Theme& t = theme();
  const KivoTokens& tokens = t.tokensOrDefault();
  const bool done = u.done();
  const bool failed = isFailed(u);
  const QString status = statusText(u);
  const int control = controlSize();

  row.fileIcon->setVisible(!done && !failed);
  row.stateIcon->setVisible(done || failed);
  if (failed) {
    row.stateIcon->setGlyph(QStringLiteral("error"));
    row.stateIcon->setColor(t.scheme.error);
  } else if (done) {
    row.stateIcon->setGlyph(QStringLiteral("check_circle"));
    row.stateIcon->setColor(tokens.success);
  }
  row.name->setText(u.name);
  row.name->setTextStyle(t.text.bodyMedium, t.scheme.onSurface);
  row.name->setToolTip(u.name + QLatin1Char('\n') + u.destination + QStringLiteral(" · ") + status);

  row.pause->setVisible(!done && !u.finalizing);
  KitIconButton::Params pause;
  pause.iconSize = 14;
  if (failed) {
    pause.icon = QStringLiteral("refresh");
    pause.tooltipKey = QStringLiteral("uploads.retry");
  } else if (u.paused) {
    pause.icon = QStringLiteral("play_arrow");
    pause.tooltipKey = QStringLiteral("uploads.resume");
  } else {
    pause.icon = QStringLiteral("pause");
    pause.tooltipKey = QStringLiteral("uploads.pause");
  }
  row.pause->setParams(pause);
  row.pause->setEnabled(!(u.paused && u.running));
  row.pause->setFixedSize(control, control);

  KitIconButton::Params remove;
  remove.iconSize = 14;
  remove.icon = QStringLiteral("close");
  remove.tooltipKey = done ? QStringLiteral("files.upload.dismiss") : QStringLiteral("uploads.remove");
  row.remove->setParams(remove);
  row.remove->setEnabled(!(u.running && u.finalizing));
  row.remove->setFixedSize(control, control);

  row.bar->setVisible(!done);
  row.bar->setValue(u.fraction());
  row.bar->setColors(t.scheme.surfaceContainerHighest, failed ? t.scheme.error : t.scheme.primary);
  QCborMap semantics;
  semantics.insert(QStringLiteral("name"), u.name);
  semantics.insert(QStringLiteral("status"), status);
  row.bar->setAccessibleName(i18n::text(Translations::keyed(QStringLiteral("files.upload.semantics"), semantics)));

  row.status->setText(status);
  row.status->setTextStyle(t.text.bodySmall, done ? tokens.success : t.scheme.onSurfaceVariant);
  row.bytes->setVisible(!done);
  row.bytes->setText(file_upload_progress::uploadBytes(u.sent) + QStringLiteral(" / ") +
                     file_upload_progress::uploadBytes(u.size));
  row.bytes->setTextStyle(t.text.bodySmall, t.scheme.onSurfaceVariant);

  const bool showError = !done && !u.error.isEmpty();
  row.error->setVisible(showError);
  if (showError) {
    row.error->setText(i18n::text(u.error));
    row.error->setTextStyle(t.text.bodySmall, t.scheme.error);
  }
}

void LibraryUploadPanel::rebuild() {
  const QList<LibraryUploads::Upload> list = m_uploads ? m_uploads->uploads() : QList<LibraryUploads::Upload>();
  const Theme& t = theme();
  if (list.isEmpty()) {
    // No uploads: nothing shown, no room taken.
    for (Row* row : std::as_const(m_rows)) {
      delete row->widget;
      delete row->divider;
      delete row;
    }
    m_rows.clear();
    if (!isHidden()) {
      hide();
      Q_EMIT stateChanged();
    }
    return;
  }

  // Rows: drop the gone ones, make the new ones, keep the manager's order.
  QSet<QString> ids;
  for (const LibraryUploads::Upload& u : list) ids.insert(u->id);
  for (auto it = m_rows.begin(); it != m_rows.end();) {
    if (!ids.contains(it.key()) || (*it)->upload.get() == nullptr) {
      delete (*it)->widget;
      delete (*it)->divider;
      delete *it;
      it = m_rows.erase(it);
    } else {
      ++it;
    }
  }
  int index = 0;
  for (const LibraryUploads::Upload& u : list) {
    Row* row = m_rows.value(u->id);
    if (!row || row->upload != u) {
      if (row) {
        delete row->widget;
        delete row->divider;
        delete row;
      }
      row = makeRow(u);
      m_rows.insert(u->id, row);
    }
    m_rowsLayout->removeWidget(row->divider);
    m_rowsLayout->removeWidget(row->widget);
    m_rowsLayout->insertWidget(index++, row->divider);
    m_rowsLayout->insertWidget(index++, row->widget);
    row->divider->setVisible(index > 2);
    updateRow(*row, u);
  }

  m_show->setVisible(m_hidden);
  m_header->setVisible(!m_hidden);
  m_divider->setVisible(!m_hidden && !m_collapsed);
  m_scroll->setVisible(!m_hidden && !m_collapsed);

  if (m_hidden) {
    KitButton::Params button;
    button.icon = QStringLiteral("upload");
    QCborMap arguments;
    arguments.insert(QStringLiteral("count"), qint64(list.size()));
    button.label = i18n::text(Translations::keyed(QStringLiteral("files.upload.count"), arguments));
    m_show->setParams(button);
    m_show->setMinimumHeight(theme::desktopLayout(this) ? 36 : 44);
  } else {
    const QString text = title(list);
    if (m_title->fullText() != text) {
      m_title->setText(text);
      // A live region: assistive technology hears the new title.
      m_title->setAccessibleName(text);
      QAccessibleEvent event(m_title, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&event);
    }
    m_title->setTextStyle(t.text.titleSmall, t.scheme.onSurface);
    KitIconButton::Params toggle;
    toggle.iconSize = 14;
    toggle.icon = m_collapsed ? QStringLiteral("expand_less") : QStringLiteral("expand_more");
    toggle.tooltipKey = m_collapsed ? QStringLiteral("files.upload.expand") : QStringLiteral("files.upload.collapse");
    m_toggle->setParams(toggle);
    KitIconButton::Params hide;
    hide.iconSize = 14;
    hide.icon = QStringLiteral("remove");
    hide.tooltipKey = QStringLiteral("files.upload.hide");
    m_hide->setParams(hide);
    m_toggle->setFixedSize(controlSize(), controlSize());
    m_hide->setFixedSize(controlSize(), controlSize());
  }
  show();
  place();
  raise();
  Q_EMIT stateChanged();
}

void LibraryUploadPanel::place() {
  QWidget* host = parentWidget();
  if (!host || isHidden()) return;
  const int margin = edgeMargin();
  const int availableWidth = std::max(0, host->width() - 2 * margin);
  const int availableHeight = std::max(0, host->height() - 2 * margin);
  if (layout()) layout()->activate();
  QSize size;
  if (m_hidden) {
    size = QSize(m_show->sizeHint().width(), std::max(m_show->sizeHint().height(), m_show->minimumHeight())) +
           QSize(2, 2);
    size.setWidth(std::min(size.width(), availableWidth));
  } else {
    const int width = std::min(kMaxWidth, availableWidth);
    const int maxHeight = std::min(theme::desktopLayout(this) ? kMaxHeightDesktop : kMaxHeightOther, availableHeight);
    int height = 2 + m_header->sizeHint().height();
    if (!m_collapsed) {
      const int inner = width - 2;
      const int rows = m_rowsHost->hasHeightForWidth() ? m_rowsHost->heightForWidth(inner) : m_rowsHost->sizeHint().height();
      height += 1 + rows;
    }
    size = QSize(width, std::min(height, maxHeight));
  }
  setGeometry(host->width() - margin - size.width(), host->height() - margin - size.height(), size.width(),
              size.height());
}

void LibraryUploadPanel::environmentChanged() {
  rebuild();
  update();
}

void LibraryUploadPanel::paintEvent(QPaintEvent*) {
  const Theme& t = theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(box, kRadius, kRadius);
  // A raised card: its surface, a thin outline.
  p.fillPath(path, t.scheme.surfaceContainerLow.isValid() ? t.scheme.surfaceContainerLow : t.scheme.surface);
  p.setPen(QPen(t.scheme.outlineVariant, 1));
  p.drawPath(path);
}

void LibraryUploadPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && !m_hidden) {
    setHiddenToButton(true);
    event->accept();
    return;
  }
  KitWidget::keyPressEvent(event);
}

bool LibraryUploadPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
    place();
  return KitWidget::eventFilter(watched, event);
}

QCoro::Task<> LibraryUploadPanel::act(QCoro::Task<> action) {
  QPointer<LibraryUploadPanel> self(this);
  try {
    co_await std::move(action);
  } catch (const std::exception& e) {
    if (self && self->isVisible()) {
      theme::showError(self, e);
      Q_EMIT self->actionFailed(api::errorText(e, i18n::text));
    }
  } catch (...) {
  }
}

}  // namespace kivo::ui
