#pragma once
// The composer's upload strip, above the text field while no message is
// edited: the queue's notice, then one scrolling row of the dictated clip
// on its way to the transcription, the chat uploads of this conversation
// and thread (pause or resume, remove) and the draft's finished
// attachments (remove). It follows the queue by itself; the composer hands
// in the rest again whenever it rebuilds.
#include "app_export.h"

#include <QCborMap>
#include <QHash>
#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

#include "core/transfers/file_upload_progress.h"
#include "ui/kit/kit_widget.h"

class QHBoxLayout;
class QScrollArea;

namespace kivo {
class ComposerState;
class UploadQueue;
}  // namespace kivo

namespace kivo::ui {
class KitIconButton;
class KivoUploadPill;
class Label;
class Notice;
}  // namespace kivo::ui

namespace kivo::features {

class KIVO_APP_EXPORT UploadStrip : public ui::KitWidget {
  Q_OBJECT
 public:
  static constexpr int kButtonSize = 28;
  static constexpr int kMaxItemWidth = 300;
  static constexpr int kItemGap = 6;

  struct Params {
    UploadQueue* queue = nullptr;
    qint64 conversationId = 0;
    std::optional<qint64> parentId;
    QList<QCborMap> attachments;  // the draft's
    // Takes an attachment out of the draft; empty while the composer is busy.
    std::function<void(const QCborMap& attachment)> onRemove;
    std::optional<FileUploadProgress> uploadProgress;  // a dictation's
    std::optional<bool> compact;  // the pills' form; default: the desktop layout
  };

  // The strip's inputs as the composer has them now.
  static Params paramsOf(ComposerState& composer);

  explicit UploadStrip(Params params, QWidget* parent = nullptr);
  ~UploadStrip() override;
  void setParams(Params params);
  const Params& params() const { return params_; }

  // Whether the row shows anything (the notice aside).
  bool hasItems() const { return itemCount_ > 0; }
  // The row's height: the regular pill's, at least a button and 10.
  int rowHeight() const;
  QScrollArea* row() const { return scroll_; }

 protected:
  void environmentChanged() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct JobItem;
  struct CardItem;
  void rebuild();
  void placeItems();
  int itemWidth() const;
  bool compactPills() const;
  JobItem& jobItem(const QString& id);
  static void retire(QWidget* item);
  QWidget* card(const QCborMap& attachment);

  Params params_;
  QPointer<UploadQueue> queue_;  // the session's; it may close first
  QMetaObject::Connection queueConnection_;
  ui::Notice* notice_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  QHBoxLayout* items_ = nullptr;
  ui::KivoUploadPill* progressPill_ = nullptr;
  QHash<QString, JobItem*> jobs_;
  QList<QWidget*> cards_;
  int itemCount_ = 0;
};

}  // namespace kivo::features
