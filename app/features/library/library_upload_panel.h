#pragma once
// The floating card at the bottom right of the documents library that shows
// the session's library uploads: a row per upload with its progress and
// status, and controls to pause, resume or retry and to remove or dismiss
// it. It collapses to its header, hides to a small count button, and opens
// again by itself when a new upload is added. It holds no upload state of
// its own: it reads the manager and acts only through it.
//
// The panel places itself over its parent (the screen's content area): in
// the bottom right corner, 16 px from the edges in the desktop layout and
// 12 px otherwise. With no uploads it is hidden.
#include "app_export.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>

#include "core/transfers/library_uploads.h"
#include "ui/kit/kit_widget.h"

class QScrollArea;
class QVBoxLayout;

namespace kivo::ui {

class KitButton;
class KitIconButton;
class Label;

class KIVO_APP_EXPORT LibraryUploadPanel : public KitWidget {
  Q_OBJECT
 public:
  explicit LibraryUploadPanel(LibraryUploads* uploads, QWidget* parent = nullptr);
  ~LibraryUploadPanel() override;

  // Shows another manager (or none): listens to it instead, takes its
  // uploads as seen and opens the panel.
  void setUploads(LibraryUploads* uploads);
  LibraryUploads* uploads() const;

  bool collapsed() const { return m_collapsed; }
  bool hiddenToButton() const { return m_hidden; }
  void setCollapsed(bool collapsed);
  void setHiddenToButton(bool hidden);

  // The header text over `uploads` (translated).
  static QString title(const QList<LibraryUploads::Upload>& uploads);
  // The status text of one upload (translated).
  static QString statusText(const LibraryUpload& upload);

  // Parts, for tests and the screen.
  Label* titleLabel() const { return m_title; }
  KitButton* showButton() const { return m_show; }
  KitIconButton* toggleControl() const { return m_toggle; }
  KitIconButton* hideControl() const { return m_hide; }
  QScrollArea* rowsArea() const { return m_scroll; }
  // The row of an upload ("upload-" + id), or null.
  QWidget* row(const QString& uploadId) const;

 Q_SIGNALS:
  // The panel's shown form changed (open, collapsed, hidden, or no uploads).
  void stateChanged();
  // A pause, resume or remove failed; the text is also shown in a message bar.
  void actionFailed(const QString& errorText);

 protected:
  void environmentChanged() override;
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Row;
  void changed();
  void rebuild();
  void place();
  void updateRow(Row& row, const LibraryUploads::Upload& upload);
  Row* makeRow(const LibraryUploads::Upload& upload);
  QCoro::Task<> act(QCoro::Task<> action);
  int controlSize() const;
  int edgeMargin() const;

  QPointer<LibraryUploads> m_uploads;
  QMetaObject::Connection m_listening;
  QSet<QString> m_seen;
  bool m_collapsed = false;
  bool m_hidden = false;

  KitButton* m_show = nullptr;
  QWidget* m_header = nullptr;
  Label* m_title = nullptr;
  KitIconButton* m_toggle = nullptr;
  KitIconButton* m_hide = nullptr;
  QWidget* m_divider = nullptr;
  QScrollArea* m_scroll = nullptr;
  QWidget* m_rowsHost = nullptr;
  QVBoxLayout* m_rowsLayout = nullptr;
  QHash<QString, Row*> m_rows;
};

}  // namespace kivo::ui
