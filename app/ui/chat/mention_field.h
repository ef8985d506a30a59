#pragma once
// A multi-line text field with "@" suggestions, for free text outside the
// chat composer (task comments, project forms, discussion posts). While the
// user types "@" and part of a name, up to 8 matching people float just above
// the field and its label, in the overlay layer (the field keeps the keyboard focus);
// choosing one writes "@" + name into the text and tells the owner. People
// come from a fixed list, filtered here, or from a search callback called
// 180 ms after the query settles (on the clock), answers of superseded
// look-ups dropped by a generation counter.
#include "app_export.h"
#include "ui/kit/kit_widget.h"

#include <QCborMap>
#include <QList>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

#include "core/composer_editing/composer_editing.h"

namespace kivo {
class Clock;
class Timer;
}  // namespace kivo

namespace kivo::ui {

class KitTextArea;
class KivoInput;
class KivoPopoverList;
class MentionEditingController;
class TextController;

class KIVO_APP_EXPORT MentionField : public KitWidget {
  Q_OBJECT
 public:
  using Search = std::function<QCoro::Task<QList<QCborMap>>(QString query)>;
  static constexpr int kMaxMatches = 8;
  static constexpr int kMaxListHeight = 220;
  static constexpr int kListGap = 4;
  static constexpr std::chrono::milliseconds kLookupPause{180};

  struct Params {
    TextController* controller = nullptr;  // required; the owner's
    bool enabled = true;
    QString label;
    int maxLines = 5;  // at least 2: the field is always multi-line
    int minLines = 2;
    QString hintText;
    std::function<void(const QString&)> onChanged;  // every edit, also a choice
    std::function<void(const QCborMap&)> onPicked;  // the chosen person's record
    QList<QCborMap> people;                         // used when there is no `search`
    Search search;
    // The names of the people picked so far; when given, their mentions are
    // highlighted while typing.
    std::function<QStringList()> mentionNames;
    // An owner that keeps its own mention state (the chat composer): when
    // given, `matches` is the list offered while a mention is typed (in
    // place of `people` and `search`, as it is) and `choose` takes a
    // chosen person (in place of writing it here).
    std::function<QList<QCborMap>()> matches;
    std::function<void(const QCborMap&)> choose;
    QString key;  // the input's object name
    // The chat composer's look and limits (defaults: a plain bordered field).
    bool bare = false;            // no border or focus glow of its own
    bool readOnly = false;
    std::optional<int> maxLength;  // user-perceived characters
    std::optional<qreal> fontSize;
    std::optional<int> minHeight;
    std::optional<int> hintMaxLines;
    QString accessibleLabel;  // read by assistive technology, never shown
    // An owner that keeps the highlighted row itself (with `matches`).
    std::function<int()> highlighted;
    int maxListHeight = kMaxListHeight;
    // When given, rows show a 24 avatar, the name and, when this answers
    // a text, a second line of small text.
    std::function<QString(const QCborMap&)> personNote;
  };

  explicit MentionField(Params params, QWidget* parent = nullptr, Clock* clock = nullptr);
  ~MentionField() override;
  void setParams(Params params);
  const Params& params() const { return params_; }

  KivoInput* input() const { return input_; }
  KitTextArea* editor() const;
  MentionEditingController* highlighter() const { return highlighter_; }
  // The suggestion list ("mention-suggestions"), while shown.
  KivoPopoverList* suggestions() const;

  // The people offered now (may start a look-up).
  QList<QCborMap> matches();
  int highlight() const { return highlight_; }
  bool dismissed() const { return dismissed_; }
  // Writes the mention of `person` over the typed query, as tapping its row does.
  void choose(QCborMap person);
  // Works the offered people out again (an owner's matches changed).
  void refresh() { rebuild(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void environmentChanged() override;

 private:
  void buildInput();
  void textEdited(const QString& text);
  void lookUp(const QString& query);
  static QCoro::Task<> runLookup(QPointer<MentionField> self, Search search, QString query, quint64 generation);
  EditingValue value() const;
  bool composing() const;
  bool handleKey(QKeyEvent* event, bool overrideOnly);
  // Works the matches out again and shows, updates or hides the list.
  void rebuild();
  void placeList();
  void hideList();
  void followField(bool follow);

  Params params_;
  Clock* clock_;
  KivoInput* input_ = nullptr;
  MentionEditingController* highlighter_ = nullptr;
  QPointer<KivoPopoverList> list_;
  QList<QPointer<QWidget>> followed_;
  QList<QCborMap> shown_;
  Timer* lookupTimer_;
  QString lookupQuery_;
  std::optional<QString> resultsQuery_;
  QList<QCborMap> results_;
  quint64 lookupGeneration_ = 0;
  QString previous_;
  int highlight_ = 0;
  bool dismissed_ = false;
};

}  // namespace kivo::ui
