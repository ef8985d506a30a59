#include "gallery_chat.h"

#include <QCborArray>
#include <QCborMap>
#include <QApplication>
#include <QDateTime>
#include <QEnterEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "core/chat_drafts/chat_draft.h"
#include "core/chat_drafts/draft_store.h"
#include "core/session/session.h"
#include "ui/chat/chat_harness_pane.h"
#include "ui/chat/desktop_message_hover.h"
#include "ui/kit/navigator.h"

namespace kivo::gallery {

namespace {

using ui::ChatHarnessPane;

struct GalleryPerson {
  qint64 id;
  const char* name;
};

// The signed-in user of the gallery's session is user 1.
constexpr GalleryPerson kGalleryPeople[] = {
    {1, "Demo User"}, {101, "Anna Lee"}, {102, "Andrés Núñez"}, {103, "Bo Li"}, {104, "Grace Hopper"}};

QCborMap galleryAuthor(const GalleryPerson& p, const QString& myName) {
  return QCborMap{{QStringLiteral("id"), p.id},
                  {QStringLiteral("name"), p.id == 1 && !myName.isEmpty() ? myName : QString::fromUtf8(p.name)}};
}

// 2,000 messages of five people over a working day: runs of one author
// close together, pauses that start new blocks, mentions, a code span, links,
// quotes of earlier messages, reactions and a deleted message.
QList<QCborMap> galleryMessages(const QString& myName, qint64 firstId) {
  const char* bodies[] = {
      "Morning! Did the invoice run finish overnight?",
      "Yes, 412 invoices went out. Two bounced, I am looking at them now.",
      "@Anna Lee can you check the VAT line on the Northwind ones? The rate looks off by a point.",
      "Shipped it.",
      "The export is at https://example.test/exports/2026-01-05 if anyone needs the raw file.",
      "Looks like the template still uses `vat_rate_2025`; I will switch it to the new table after lunch and re-run "
      "the three affected customers so nobody gets a corrected invoice twice.",
      "👍",
      "Thanks @Bo Li, that fixed it.",
      "Meeting moved to 15:00, same room.",
      "Can we keep the old numbering for the credit notes? Accounting reconciles them by hand and a new prefix "
      "would break their spreadsheet macros for the quarter close.",
      "On it.",
      "See [the runbook](https://example.test/runbook) for the retry steps.",
  };
  constexpr int kBodies = int(sizeof(bodies) / sizeof(bodies[0]));
  QList<QCborMap> mentionPeople{QCborMap{{QStringLiteral("id"), 101}, {QStringLiteral("name"), QStringLiteral("Anna Lee")}},
                                QCborMap{{QStringLiteral("id"), 103}, {QStringLiteral("name"), QStringLiteral("Bo Li")}}};
  QCborArray mentionArray;
  for (const QCborMap& m : mentionPeople) mentionArray.append(m);

  QList<QCborMap> messages;
  messages.reserve(2000);
  QDateTime at(QDate(2026, 1, 5), QTime(8, 0), Qt::UTC);
  int author = 1;
  for (int i = 0; i < 2000; ++i) {
    // A new author every few messages; a pause of ten minutes now and then.
    if (i % 3 == 0) author = (author * 7 + i) % 5;
    at = at.addSecs(i % 11 == 0 ? 600 : 25 + (i * 37) % 50);
    QCborMap m{{QStringLiteral("id"), firstId + i},
               {QStringLiteral("author"), galleryAuthor(kGalleryPeople[author], myName)},
               {QStringLiteral("type"), QStringLiteral("text")},
               {QStringLiteral("body"), QString::fromUtf8(bodies[(i * 5 + author) % kBodies])},
               {QStringLiteral("created_at"), at.toString(Qt::ISODateWithMs)}};
    m.insert(QStringLiteral("mention_people"), mentionArray);
    if (i % 29 == 7)
      m.insert(QStringLiteral("reactions"),
               QCborArray{QCborMap{{QStringLiteral("emoji"), QStringLiteral("👍")}, {QStringLiteral("count"), 2}},
                          QCborMap{{QStringLiteral("emoji"), QStringLiteral("❤️")},
                                   {QStringLiteral("count"), 1},
                                   {QStringLiteral("mine"), true}}});
    if (i % 41 == 40 || i == 1996) {
      const QCborMap& earlier = messages[i - 3];
      m.insert(QStringLiteral("quoted"),
               QCborMap{{QStringLiteral("id"), earlier.value(QStringLiteral("id"))},
                        {QStringLiteral("author"), earlier.value(QStringLiteral("author"))},
                        {QStringLiteral("body"), earlier.value(QStringLiteral("body"))}});
      m.insert(QStringLiteral("body"), QStringLiteral("Agreed, let us do that today."));
    }
    if (i == 1993) m.insert(QStringLiteral("deleted"), true);
    messages.append(m);
  }
  return messages;
}

}  // namespace

QWidget* chatPage(Session* session, bool compact) {
  auto* nav = new ui::Navigator;
  const QString myName = session->me().value(QStringLiteral("user")).toMap().value(QStringLiteral("name")).toString();
  ChatHarnessPane::Params p;
  p.session = session;
  p.conversationId = compact ? 12 : 16;
  p.messages = galleryMessages(myName, compact ? 1 : 100001);
  for (const GalleryPerson& person : kGalleryPeople)
    if (person.id != 1)
      p.people.append(QCborMap{{QStringLiteral("user_id"), person.id}, {QStringLiteral("name"), QString::fromUtf8(person.name)}});
  p.live = QCborMap{{QStringLiteral("typing_users"),
                     QCborArray{QCborMap{{QStringLiteral("first"), QStringLiteral("Anna")}, {QStringLiteral("name"), QStringLiteral("Anna Lee")}},
                                QCborMap{{QStringLiteral("first"), QStringLiteral("Bo")}, {QStringLiteral("name"), QStringLiteral("Bo Li")}}}}};
  p.mode = compact ? ChatDisplayMode::compact : ChatDisplayMode::expanded;
  auto* pane = new ChatHarnessPane(p);
  pane->setObjectName(compact ? QStringLiteral("gallery-chat-compact") : QStringLiteral("gallery-chat-expanded"));
  // The composer holds a reply that quotes an earlier message.
  ChatDraft* draft = pane->draft();
  draft->setQuote(p.messages[1990]);
  draft->setText(QStringLiteral("Thanks @Anna Lee, I will re-run them now"));
  draft->setPicked({101});
  nav->push(new ui::Route(ui::Route::Kind::Page, pane));
  return nav;
}

void openChatOverlays(QWidget* window) {
  for (ChatHarnessPane* pane : window->findChildren<ChatHarnessPane*>()) {
    const QString newest = ChatHarnessPane::keyOf(pane->shown().constLast());
    ui::DesktopMessageHover* hover = pane->hoverOf(newest);
    if (!hover) continue;
    if (pane->mode() == ChatDisplayMode::expanded) {
      hover->run(QStringLiteral("react-picker"));
      continue;
    }
    // The pointer rests on the newest message (once the picker's dialog
    // has taken the keyboard focus).
    QPointer<ui::DesktopMessageHover> shown(hover);
    QTimer::singleShot(300, hover, [shown] {
      if (!shown) return;
      const QPointF at(shown->width() / 2.0, shown->height() / 2.0);
      QEnterEvent enter(at, shown->mapTo(shown->window(), at), shown->mapToGlobal(at));
      QApplication::sendEvent(shown, &enter);
    });
  }
}

}  // namespace kivo::gallery
