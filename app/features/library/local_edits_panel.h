#pragma once
// The running local edits of a session (or of one document): one row per
// edit with its name, state, error and notes, and the actions retry, use
// the server's copy, stop and discard, each confirmed where it loses
// something. It holds no state of its own and is rebuilt whenever the
// service changes; with no edit it takes no room. Also the rules that
// decide whether a library document may be edited locally, and the
// confirmed start of such an edit.
#include "app_export.h"

#include <QCborMap>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

#include "core/library/library_item.h"
#include "ui/kit/kit_widget.h"

class QScrollArea;
class QVBoxLayout;

namespace kivo {
class LocalEditService;
class Session;
struct LocalEdit;
}  // namespace kivo

namespace kivo::ui {

class KitButton;

namespace local_edits {
// The file name a document is edited under: its name and its extension,
// unless the (safe) name already carries a dot of its own.
KIVO_APP_EXPORT QString localDocumentName(const LibraryItem& item);
// Whether the item may be edited in a desktop application here.
KIVO_APP_EXPORT bool canOpenLocal(const LibraryItem& item);
// Asks, then opens the item through the session's local edits; failures are
// shown while `context` is.
KIVO_APP_EXPORT QCoro::Task<> openLocalDocument(QWidget* context, Session* session, LibraryItem item);
// A confirmation with the translated message and action; false unless the
// action's button closed it.
KIVO_APP_EXPORT QCoro::Task<bool> confirm(QWidget* context, QString messageKey, QString actionKey);
}  // namespace local_edits

class KIVO_APP_EXPORT LocalEditsPanel : public KitWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxHeight = 230;

  // Every edit of `service`, or only that of `document`.
  explicit LocalEditsPanel(LocalEditService* service, std::optional<qint64> document = std::nullopt,
                           QWidget* parent = nullptr);
  ~LocalEditsPanel() override;

  // The row of a document ("local-edit-" + id), or null.
  QWidget* row(qint64 document) const;
  // The state line of a row, for tests and screenshots.
  static QString stateText(const LocalEdit& edit);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void environmentChanged() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitHeight();
  enum class Action { retry, serverCopy, stop, discard };
  void rebuild();
  QWidget* buildRow(const LocalEdit& edit);
  QCoro::Task<> act(qint64 document, Action action);

  QPointer<LocalEditService> service_;
  std::optional<qint64> document_;
  QScrollArea* scroll_ = nullptr;
  QWidget* rows_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
};

}  // namespace kivo::ui
