#include "gallery_media.h"

#include "core/api/api_client.h"
#include "core/people/person_cards.h"
#include "core/transfers/file_upload_progress.h"
#include "ui/media/avatar.h"
#include "ui/kit/calendar_time_selection.h"
#include "ui/media/conversation_avatar.h"
#include "ui/media/file_icon.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/navigator.h"
#include "ui/media/barcode/barcode_scanner.h"
#include "ui/media/person_card.h"
#include "ui/media/sized_image.h"
#include "ui/theme/theme.h"
#include "ui/media/upload_progress.h"

#include <QApplication>
#include <QCborArray>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kivo::gallery {

using namespace kivo::ui;

namespace {

Label* mediaHeading(const QString& text) {
  auto* l = new Label(text);
  l->setFont(Theme::font(11, 600));
  l->setTextColor(QColor::fromRgba(0xFF8A94A3));
  return l;
}

QWidget* mediaRow(const QList<QWidget*>& widgets, int spacing = 10) {
  auto* w = new QWidget;
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(spacing);
  for (QWidget* x : widgets) l->addWidget(x, 0, Qt::AlignBottom);
  l->addStretch();
  return w;
}

class GallerySession final : public PersonCardSession {
 public:
  GallerySession(const QString& base, const QString& token) : client_(base, token), cards_(&client_) {}
  ApiClient& client() override { return client_; }
  PersonCards& personCards() override { return cards_; }
  qint64 signedInUserId() const override { return 1; }
  bool isClosed() const override { return false; }

 private:
  ApiClient client_;
  PersonCards cards_;
};

// The hour rows a calendar day column draws under the selection.
class GalleryDayColumn final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const Theme& t = Theme::of(this);
    p.fillRect(rect(), t.scheme.surface);
    p.setPen(t.scheme.outlineVariant);
    for (int h = 0; h < 24; ++h) {
      const int y = int(h * CalendarTimeSelection::kHourHeight);
      p.drawLine(0, y, width(), y);
    }
    p.fillRect(QRectF(4, 13 * 52 + 2, width() - 8, 52 - 4), QColor::fromRgba(0xFF3268C6));
    p.setPen(Qt::white);
    p.setFont(Theme::font(11));
    p.drawText(QRectF(10, 13 * 52 + 4, width() - 16, 20), Qt::AlignLeft, QStringLiteral("Design review"));
  }
};

// The hour labels beside the day column.
class GalleryHourGutter final : public QWidget {
 public:
  GalleryHourGutter() { setFixedWidth(44); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(Theme::font(10));
    p.setPen(Theme::of(this).scheme.onSurfaceVariant);
    for (int h = 1; h < 24; ++h) {
      const int y = int(h * CalendarTimeSelection::kHourHeight);
      p.drawText(QRect(0, y - 7, 38, 14), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0')));
    }
  }
};

QCborMap memberRecord(const char* initials, int hue) {
  return QCborMap{{QStringLiteral("avatar_initials"), QString::fromUtf8(initials)}, {QStringLiteral("avatar_hue"), hue}};
}

QWidget* avatarsColumn(const QString& base) {
  auto* col = new QWidget;
  auto* v = new QVBoxLayout(col);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  v->addWidget(mediaHeading(QStringLiteral("AVATARS")));
  auto person = [](const char* name, qreal size, const char* presence = "", bool birthday = false,
                   std::optional<int> hue = std::nullopt, bool square = false) {
    AvatarLook s;
    s.name = QString::fromUtf8(name);
    s.size = size;
    s.presence = QString::fromLatin1(presence);
    s.birthday = birthday;
    s.hue = hue;
    s.square = square;
    return new KivoAvatar(s);
  };
  AvatarLook pictured;
  pictured.name = QStringLiteral("Tariq Twofactor");
  pictured.size = 44;
  pictured.presence = QStringLiteral("online");
  if (!base.isEmpty())
    pictured.avatarUrl = base + QStringLiteral("/storage/avatars/tariq.png?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Signature=1");
  v->addWidget(mediaRow({person("Ada Lovelace", 24), person("Grace Hopper", 32, "online"), person("Alan Turing", 44, "away"),
                         person("Edsger Dijkstra", 44, "busy", false, 200), person("Barbara Liskov", 64, "offline", true),
                         new KivoAvatar(pictured), person("Ken Thompson", 44, "", false, 30, true)}));
  AvatarLook group;
  group.group = true;
  group.name = QStringLiteral("Finance");
  group.size = 44;
  auto* glyph = new KivoAvatar(group);
  group.members = {memberRecord("A", 10), memberRecord("B", 150)};
  auto* two = new KivoAvatar(group);
  group.members << memberRecord("C", 260);
  auto* three = new KivoAvatar(group);
  group.members << memberRecord("D", 320);
  auto* four = new KivoAvatar(group);
  group.square = true;
  auto* squareFour = new KivoAvatar(group);
  QCborArray members;
  for (const char* m : {"M", "N", "O"}) members.append(QCborMap{{QStringLiteral("avatar_initials"), QString::fromLatin1(m)}});
  auto* selfNote = new ConversationAvatar({QCborMap{{QStringLiteral("is_self_note"), true}}, 44, {}});
  auto* mosaic = new ConversationAvatar(
      {QCborMap{{QStringLiteral("type"), QStringLiteral("group")}, {QStringLiteral("member_avatars"), members}}, 44, {}});
  auto* channel = new ConversationAvatar(
      {QCborMap{{QStringLiteral("type"), QStringLiteral("channel")}, {QStringLiteral("title"), QStringLiteral("General")}}, 44, {}});
  auto* direct = new ConversationAvatar(
      {QCborMap{{QStringLiteral("type"), QStringLiteral("direct")}, {QStringLiteral("title"), QStringLiteral("Mina Park")}}, 44,
       QStringLiteral("online")});
  v->addWidget(mediaRow({glyph, two, three, four, squareFour, selfNote, mosaic, channel, direct}));

  v->addWidget(mediaHeading(QStringLiteral("FILE AND CHAT ICONS")));
  QList<QWidget*> files;
  for (const char* name : {"brief.docx", "budget.xlsx", "deck.pptx", "invoice.pdf", "backup.zip", "photo.jpg", "memo.m4a",
                           "clip.mp4", "notes.txt", "main.cpp", "data.bin"})
    files << new KivoFileIcon({QString::fromLatin1(name), {}, 28});
  v->addWidget(mediaRow(files, 8));
  v->addWidget(mediaRow({new KivoStickerIcon(ChatIconParams{24, {}}), new KivoMentionIcon(ChatIconParams{17, {}}),
                         new KivoEndCallIcon(ChatIconParams{23, QColor::fromRgba(0xFFFF4D4F)}),
                         new KivoMutedNotificationsIcon(ChatIconParams{22, {}})},
                        14));

  v->addWidget(mediaHeading(QStringLiteral("UPLOADS")));
  FileUploadProgress uploading(QStringLiteral("quarterly-report-final-version.pdf"), 4'800'000);
  uploading.update(2'050'000);
  v->addWidget(new KivoUploadProgress({uploading}));
  FileUploadProgress failed(QStringLiteral("site-photos.zip"), 150'000'000, QStringLiteral("uploads.status.processing"),
                            61'000'000, UploadPhase::failed, QStringLiteral("The connection was lost."));
  v->addWidget(new KivoUploadProgress({failed}));
  auto action = [](const char* glyph, const char* key) {
    return new KitIconButton({QString::fromLatin1(glyph), QString::fromLatin1(key), {}});
  };
  FileUploadProgress paused(QStringLiteral("recording.m4a"), 900'000, QStringLiteral("chat.transcribing"), 300'000,
                            UploadPhase::paused);
  auto* pillA = new KivoUploadPill({uploading, true, std::nullopt, {action("pause", "uploads.pause")}, QStringLiteral("u1")});
  auto* pillB = new KivoUploadPill({failed, true, std::nullopt, {action("close", "uploads.remove")}, QStringLiteral("u2")});
  pillA->setFixedWidth(230);
  pillB->setFixedWidth(230);
  v->addWidget(mediaRow({pillA, pillB}, 8));
  auto* pillC = new KivoUploadPill({paused, false, std::nullopt, {action("play_arrow", "uploads.resume")}, QStringLiteral("u3")});
  pillC->setFixedWidth(280);
  v->addWidget(mediaRow({pillC}));
  v->addStretch();
  return col;
}

QWidget* peopleColumn(const QString& base, const QString& token) {
  auto* col = new QWidget;
  auto* v = new QVBoxLayout(col);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  v->addWidget(mediaHeading(QStringLiteral("PERSON CARD")));
  if (!base.isEmpty()) {
    static auto* session = new GallerySession(base, token);  // lives as long as the program
    PersonCardAnchor::Params p;
    p.session = session;
    p.userId = 2;
    AvatarLook s;
    s.name = QStringLiteral("Tariq Twofactor");
    s.size = 32;
    auto* who = new QWidget;
    auto* row = new QHBoxLayout(who);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new KivoAvatar(s));
    row->addWidget(new Label(QStringLiteral("Tariq Twofactor")));
    p.child = who;
    auto* anchor = new PersonCardAnchor(p);
    anchor->setObjectName(QStringLiteral("gallery-person-anchor"));
    v->addWidget(anchor, 0, Qt::AlignLeft);
  }
  v->addSpacing(330);  // the card opens here
  v->addWidget(mediaHeading(QStringLiteral("NETWORK PICTURES")));
  QList<QWidget*> pictures;
  if (!base.isEmpty()) {
    for (const char* file : {"harbour.png", "forest.png"}) {
      SizedNetworkImage::Params ip;
      ip.url = base + QStringLiteral("/storage/photos/") + QString::fromLatin1(file) + QStringLiteral("?w=1600&h=900");
      ip.width = 120;
      ip.height = 80;
      ip.semanticLabel = QString::fromLatin1(file);
      pictures << new SizedNetworkImage(ip);
    }
  }
  SizedNetworkImage::Params broken;
  broken.url = base + QStringLiteral("/storage/photos/broken.png");
  broken.width = 80;
  broken.height = 80;
  broken.errorBuilder = [] {
    auto* l = new Label(QStringLiteral("Failed"));
    l->setAlignment(Qt::AlignCenter);
    return l;
  };
  pictures << new SizedNetworkImage(broken);
  v->addWidget(mediaRow(pictures));
  v->addStretch();
  return col;
}

QWidget* toolsColumn() {
  auto* col = new QWidget;
  col->setMinimumWidth(300);
  auto* v = new QVBoxLayout(col);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  v->addWidget(mediaHeading(QStringLiteral("CALENDAR TIME SELECTION")));
  CalendarTimeSelection::Params cp;
  cp.day = QDateTime(QDate(2026, 3, 29), QTime(0, 0));
  cp.child = new GalleryDayColumn;
  auto* selection = new CalendarTimeSelection(cp);
  selection->setObjectName(QStringLiteral("gallery-calendar"));
  auto* grid = new QWidget;
  grid->setFixedHeight(int(24 * CalendarTimeSelection::kHourHeight));
  auto* gridRow = new QHBoxLayout(grid);
  gridRow->setContentsMargins(0, 0, 0, 0);
  gridRow->setSpacing(4);
  gridRow->addWidget(new GalleryHourGutter);
  gridRow->addWidget(selection, 1);
  auto* scroll = new QScrollArea;
  scroll->setWidget(grid);
  scroll->setWidgetResizable(true);
  scroll->setFixedHeight(300);
  scroll->setFrameShape(QFrame::NoFrame);
  v->addWidget(scroll);
  v->addWidget(mediaHeading(QStringLiteral("BARCODE SCANNER")));
  auto* nav = new Navigator;
  nav->setMinimumHeight(380);
  BarcodeScannerScreen::Params bp;
  bp.title = QStringLiteral("Scan QR code");
  bp.hint = QStringLiteral("Point at a Kivo sign-in code, then tap its terracotta dot.");
  nav->push(new Route(Route::Kind::Page, new BarcodeScannerScreen(bp)));
  v->addWidget(nav, 1);
  return col;
}

}  // namespace

QWidget* mediaPage(const QString& base, const QString& token) {
  auto* page = new QWidget;
  auto* h = new QHBoxLayout(page);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(18);
  h->addWidget(avatarsColumn(base), 4);
  h->addWidget(peopleColumn(base, token), 3);
  h->addWidget(toolsColumn(), 4);
  return page;
}

void openMediaOverlays(QWidget* window) {
  // A selection in progress on each calendar: 09:00 dragged to 10:30.
  for (auto* selection : window->findChildren<CalendarTimeSelection*>(QStringLiteral("gallery-calendar"))) {
    auto* scroll = qobject_cast<QScrollArea*>(selection->parentWidget()->parentWidget()->parentWidget());
    if (scroll) scroll->verticalScrollBar()->setValue(int(8 * CalendarTimeSelection::kHourHeight));
    const QPointF from(60, 9 * CalendarTimeSelection::kHourHeight);
    const QPointF to(60, 10.5 * CalendarTimeSelection::kHourHeight);
    QMouseEvent press(QEvent::MouseButtonPress, from, selection->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(selection, &press);
    QMouseEvent move(QEvent::MouseMove, to, selection->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(selection, &move);
  }
  // After the presses above: a press outside an open card closes it.
  for (auto* anchor : window->findChildren<PersonCardAnchor*>(QStringLiteral("gallery-person-anchor"))) anchor->showCard();
}

}  // namespace kivo::gallery
