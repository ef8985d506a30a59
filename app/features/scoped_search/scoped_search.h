#pragma once
// The search of one conversation's messages: a dialog 640 wide
// ("conversation-search-panel") with its own query field over a
// ChatSearchResults of a scoped ChatSearchController; opening a result
// closes it with that result's destination.
#include "app_export.h"
#include "core/chat_search/chat_search_controller.h"
#include "ui/kit/kit_widget.h"

#include <QPointer>
#include <QCoro/QCoroTask>
#include <optional>

namespace kivo {
class Session;
}

namespace kivo::ui {

class KitIconButton;
class KivoInput;
class Label;
class TextController;
class ChatSearchResults;

namespace scoped_search {
inline constexpr qreal kWidth = 640;
// The results box's height for `count` results at `textScale`: 200 after a
// failure or with nothing found, else count × 128 × scale + 48 within
// 176..440.
KIVO_APP_EXPORT int resultsHeight(int count, bool failedOrEmpty, qreal textScale);
// Shows the dialog for `conversationId` of `session` over `context`'s
// navigator; completes with the chosen result, or none when it is closed
// otherwise.
KIVO_APP_EXPORT QCoro::Task<std::optional<ChatSearchDestination>> searchConversation(QWidget* context, Session* session,
                                                                                     qint64 conversationId);
}  // namespace scoped_search

// The dialog's content. Owns its text controller and its scoped
// ChatSearchController (made on first use, disposed with the content).
class KIVO_APP_EXPORT ScopedSearch : public KitWidget {
  Q_OBJECT
 public:
  ScopedSearch(Session* session, qint64 conversationId, QWidget* parent = nullptr);
  ~ScopedSearch() override;

  ChatSearchController* controller();
  KivoInput* input() const { return input_; }
  KitIconButton* closeButton() const { return close_; }
  Label* hint() const { return hint_; }
  ChatSearchResults* results() const { return results_; }
  QWidget* resultsBox() const { return resultsBox_; }

 protected:
  void environmentChanged() override;
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  QPointer<Session> session_;
  qint64 conversationId_;
  TextController* text_;
  ChatSearchController* controller_ = nullptr;
  KivoInput* input_;
  KitIconButton* close_;
  Label* title_;
  Label* hint_;
  QWidget* resultsBox_;
  ChatSearchResults* results_;
};

}  // namespace kivo::ui
