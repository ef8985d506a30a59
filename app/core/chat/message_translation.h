#pragma once
// The translation of one chat message, made by the server on request: the
// translated text, the failure of the last attempt and whether the reader
// wants it shown. A pane holds one per translated message (see
// MessageTranslationStore) and the view under the message body draws it,
// redrawing whenever it reports `changed`.
//
// It asks the server at most once at a time and keeps its text once it has
// one: hiding and showing again costs no request. Only a failure (a request
// refused, or a reply without text) leaves it ready to ask again, on the
// reader's retry. Once disposed it is inert: `show` does nothing and a
// request still under way changes nothing when it ends.
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace kivo {

class ApiClient;

class KIVO_APP_EXPORT MessageTranslation : public QObject {
  Q_OBJECT
 public:
  // No request yet. `client` must outlive the translation (the session's
  // client; the pane that holds translations ends before its session).
  MessageTranslation(ApiClient* client, qint64 messageId, QString sourceText, QObject* parent = nullptr);

  qint64 messageId() const { return messageId_; }
  // The message text the translation was made for.
  const QString& sourceText() const { return sourceText_; }
  // The translated text; empty until a request succeeded.
  const QString& text() const { return text_; }
  // The failure of the last attempt (a translation key or a server text);
  // empty when none.
  const QString& error() const { return error_; }
  bool visible() const { return visible_; }
  bool loading() const { return loading_; }
  bool disposed() const { return disposed_; }

  // Makes the translation visible and, unless it is held or on its way,
  // asks the server for it. Completes when the request (if any) ended; it
  // never throws: a failure lands in `error`.
  QCoro::Task<> show();
  // Hides it; the text stays, so a later `show` shows it at once.
  void hide();
  // Ends its life: the listeners are let go, `show` does nothing any more
  // and a request under way is ignored when it returns. Idempotent.
  void dispose();

 Q_SIGNALS:
  // Any of text, error, visible or loading may have changed.
  void changed();

 private:
  ApiClient* client_;
  qint64 messageId_;
  QString sourceText_;
  QString text_;
  QString error_;
  bool visible_ = false;
  bool loading_ = false;
  bool disposed_ = false;
};

}  // namespace kivo
