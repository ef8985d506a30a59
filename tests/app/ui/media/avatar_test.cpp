#include "media_test_support.h"
#include "ui/media/avatar.h"
#include "ui/media/conversation_avatar.h"

#include <QCborArray>
#include <QCryptographicHash>
#include <QHBoxLayout>
#include <kivo/clock.h>

namespace kivo::ui::test {
namespace {

QCborMap member(const QString& initials, const QCborValue& hue = {}, const QString& url = {}) {
  QCborMap m{{QStringLiteral("avatar_initials"), initials}};
  if (!hue.isUndefined()) m.insert(QStringLiteral("avatar_hue"), hue);
  if (!url.isEmpty()) m.insert(QStringLiteral("avatar_url"), url);
  return m;
}

// Colours compared after anti-aliasing and scaling.
bool near(const QColor& a, const QColor& b, int tolerance = 6) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(AvatarText, InitialsAreUserPerceivedCharacters) {
  struct Case {
    const char* name;
    const char* expected;
  };
  for (const Case& c : {Case{"  ada  ", "A"}, Case{"ada lovelace byron", "AL"}, Case{"élan\tvital", "ÉV"},
                        Case{"\xF0\x9F\x91\x8D", "\xF0\x9F\x91\x8D"},  // 👍
                        // a family: several code points joined into one character
                        Case{"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 team",
                             "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7T"},
                        Case{"e\xCC\x81mile zola", "E\xCC\x81Z"},  // e + combining acute
                        Case{"", ""}, Case{"   ", ""}})
    EXPECT_EQ(avatar::initials(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;
}

TEST(AvatarText, AccentsAndPresence) {
  AvatarLook g;
  g.group = true;
  g.name = QStringLiteral("team");
  AvatarLook anagram = g;
  anagram.name = QStringLiteral("meat");
  EXPECT_EQ(avatar::accentColor(g), avatar::accentColor(anagram));
  g.name = QStringLiteral("a");  // 97 % 4 = 1
  EXPECT_EQ(avatar::accentColor(g), QColor::fromRgba(0xFF28867B));
  EXPECT_EQ(avatar::accentColor(AvatarLook{}), QColor::fromRgba(0xFFC15B47));
  EXPECT_EQ(avatar::presenceTooltip(QStringLiteral("online")), QStringLiteral("Online"));
  EXPECT_FALSE(avatar::presenceColor(QStringLiteral("Online")).isValid());
  // Hues wrap into 0..360, also from below; a record without a numeric hue uses 210.
  AvatarLook h;
  h.hue = -30;
  EXPECT_EQ(avatar::backgroundColor(h, false), QColor::fromHslF(330.f / 360.f, 0.48f, 0.38f));
  EXPECT_EQ(avatar::memberColor(member(QStringLiteral("A"), QStringLiteral("12"))), QColor::fromHslF(210.f / 360.f, 0.55f, 0.55f));
  EXPECT_EQ(avatar::memberColor(member(QStringLiteral("A"), 400.0)), QColor::fromHslF(40.f / 360.f, 0.55f, 0.55f));
  EXPECT_EQ(conversation_avatar::mosaicTextSize(22), 7);
  EXPECT_EQ(conversation_avatar::mosaicTextSize(72), 14);
}

class AvatarTest : public MediaServerTest {
 protected:
  KivoAvatar* avatarIn(QWidget* page, AvatarLook avatarLook) {
    auto* a = new KivoAvatar(avatarLook, nullptr, &cache);
    page->layout()->addWidget(a);
    return a;
  }
  FakeClock clock;
  ImageCache cache{&clock};
};

TEST_F(AvatarTest, SizesDotsAndHatsFollowTheLayoutAndKind) {
  QWidget page;
  new QHBoxLayout(&page);
  AvatarLook avatarLook;
  avatarLook.name = QStringLiteral("Ada Lovelace");
  avatarLook.size = 46;
  auto* a46 = avatarIn(&page, avatarLook);
  avatarLook.size = 44;
  auto* a44 = avatarIn(&page, avatarLook);
  layoutAt(&page, QSize(400, 100));
  EXPECT_EQ(a46->size(), QSize(32, 32));  // the desktop layout draws 46 at 32
  EXPECT_EQ(a44->size(), QSize(44, 44));
  useMobile();
  layoutAt(&page, QSize(400, 100));
  EXPECT_EQ(a46->size(), QSize(46, 46));

  struct Case {
    qreal size;
    const char* presence;
    bool group, birthday;
    std::optional<qreal> dot;
    bool hat;
  };
  for (const Case& c : {Case{32, "online", false, false, 11, false}, Case{33, "busy", false, false, 13, false},
                        Case{40, "lunch", false, false, std::nullopt, false},
                        Case{40, "online", true, true, std::nullopt, false},
                        Case{64, "", false, true, std::nullopt, true}}) {
    AvatarLook s;
    s.name = QStringLiteral("X");
    s.size = c.size;
    s.presence = QString::fromUtf8(c.presence);
    s.group = c.group;
    s.birthday = c.birthday;
    KivoAvatar a(s, nullptr, &cache);
    const AvatarGeometry g = a.geometry();
    ASSERT_EQ(g.dot.has_value(), c.dot.has_value()) << c.size << c.presence;
    if (c.dot) {
      EXPECT_EQ(g.dot->width(), *c.dot);
      EXPECT_EQ(g.dot->right(), g.box.right() + 1);  // 1 pixel beyond the lower right corner
      EXPECT_EQ(g.dot->bottom(), g.box.bottom() + 1);
      EXPECT_EQ(a.size(), QSize(int(c.size) + 1, int(c.size) + 1));
    }
    ASSERT_EQ(g.hat.has_value(), c.hat);
    if (c.hat) {
      // 0.69 × size, centred over the box and rising 0.61 of its height above it.
      EXPECT_DOUBLE_EQ(g.hat->width(), 0.69 * c.size);
      EXPECT_DOUBLE_EQ(g.hat->center().x(), g.box.center().x());
      EXPECT_DOUBLE_EQ(g.box.top() - g.hat->top(), 0.61 * 0.69 * c.size);
      EXPECT_EQ(g.hat->top(), 0);
      EXPECT_EQ(a.sizeHint().height(), int(std::ceil(g.box.bottom())));
    }
  }
}

TEST_F(AvatarTest, BackgroundsAndInitialsAreDrawnInTheirColours) {
  QWidget page;
  new QHBoxLayout(&page);
  AvatarLook person;
  person.name = QStringLiteral("ada");
  person.size = 40;
  auto* plain = avatarIn(&page, person);
  person.hue = 120;
  auto* hued = avatarIn(&page, person);
  AvatarLook square = person;
  square.square = true;
  auto* squared = avatarIn(&page, square);
  layoutAt(&page, QSize(400, 100));
  EXPECT_TRUE(near(pixel(plain, {4, 20}), QColor::fromRgba(avatar::kDesktopPerson)));
  EXPECT_TRUE(near(pixel(hued, {4, 20}), QColor::fromHslF(120.f / 360.f, 0.48f, 0.38f)));
  // A circle leaves its corners empty; the rounded square (radius 8.8) fills near them.
  EXPECT_EQ(pixel(hued, {1, 1}).alpha(), 0);
  EXPECT_GT(pixel(squared, {3, 3}).alpha(), 200);
  // Outside the desktop layout: the accent at 12 % behind the accent initials.
  useMobile();
  layoutAt(&page, QSize(400, 100));
  QImage img = plain->grab().toImage();
  EXPECT_TRUE(near(img.pixelColor(4, 20), QColor::fromRgba(avatar::kPersonAccent), 8));
  EXPECT_NEAR(img.pixelColor(4, 20).alphaF(), 0.12, 0.01);
  bool accentInk = false;
  for (int x = 10; x < 30; ++x)
    for (int y = 10; y < 30; ++y)
      if (near(img.pixelColor(x, y), QColor::fromRgba(avatar::kPersonAccent), 20)) accentInk = true;
  EXPECT_TRUE(accentInk);
}

TEST_F(AvatarTest, PicturesReplaceTheContentAndFailuresFallBackToIt) {
  const QString good = signedPicture(QStringLiteral("group.png"), QStringLiteral("20260101"));
  const QByteArray digest = QCryptographicHash::hash("group.png", QCryptographicHash::Sha1);
  const QColor pictureColour(int(quint8(digest.at(0))), int(quint8(digest.at(1))), int(quint8(digest.at(2))));
  QWidget page;
  new QHBoxLayout(&page);
  AvatarLook group;
  group.name = QStringLiteral("Team");
  group.group = true;
  group.size = 40;
  group.members = {member(QStringLiteral("A"), 0), member(QStringLiteral("B"), 120)};
  group.avatarUrl = good;
  auto* withPicture = avatarIn(&page, group);
  group.avatarUrl = picture(QStringLiteral("broken-team.png"));
  auto* broken = avatarIn(&page, group);
  layoutAt(&page, QSize(400, 100));
  // While loading only the background shows.
  EXPECT_TRUE(near(pixel(withPicture, {30, 30}), QColor::fromRgba(avatar::kDesktopGroup)));
  ASSERT_TRUE(kivo::test::spinUntil([&] { return cache.count() == 1 && downloads(QStringLiteral("broken-team.png")) == 1; }));
  const bool shown = kivo::test::spinUntil([&] {
    return near(pixel(withPicture, {30, 30}), pictureColour, 12) &&
           near(pixel(broken, {4, 12}), QColor::fromHslF(0, 0.55f, 0.55f));
  });
  ASSERT_TRUE(shown) << pixel(withPicture, {30, 30}).name().toStdString() << " " << pictureColour.name().toStdString()
                     << " " << pixel(broken, {4, 12}).name().toStdString();
  // The failed picture shows the mosaic: first member left, second right.
  EXPECT_TRUE(near(pixel(broken, {34, 12}), QColor::fromHslF(120.f / 360.f, 0.55f, 0.55f)));
  // The mosaic's gap shows the surface-container-highest colour.
  const QList<QRectF> cells = avatar::mosaicCells(QRectF(0, 0, 40, 40), 2);
  EXPECT_EQ(cells[1].left() - cells[0].right(), 1);
  EXPECT_EQ(cells[0].width(), 19.5);
}

TEST_F(AvatarTest, ConversationsPickTheirForm) {
  using conversation_avatar::Form;
  auto conversation = [](const char* type, const QString& url, QList<QCborMap> members) {
    QCborArray list;
    for (const QCborMap& m : members) list.append(m);
    QCborMap c{{QStringLiteral("type"), QString::fromUtf8(type)}, {QStringLiteral("title"), QStringLiteral("Grace Hopper")},
               {QStringLiteral("member_avatars"), list}};
    if (!url.isEmpty()) c.insert(QStringLiteral("avatar_url"), url);
    return c;
  };
  const QString url = picture(QStringLiteral("grace.png"));
  // A direct conversation with a picture: that picture, with the presence dot.
  ConversationAvatar direct({conversation("direct", url, {}), 40, QStringLiteral("online")}, nullptr, &cache);
  EXPECT_EQ(direct.form(), Form::avatar);
  EXPECT_EQ(conversation_avatar::avatarLook(direct.params()).avatarUrl, url);
  EXPECT_TRUE(direct.geometry().dot.has_value());
  // The presence of other kinds is not shown.
  ConversationAvatar channelPresence({conversation("group", url, {}), 40, QStringLiteral("online")}, nullptr, &cache);
  EXPECT_FALSE(channelPresence.geometry().dot.has_value());
  // A channel without picture and one member: the group glyph.
  const AvatarLook channel =
      conversation_avatar::avatarLook({conversation("channel", {}, {member(QStringLiteral("A"))}), 40, {}});
  EXPECT_TRUE(channel.group);
  EXPECT_TRUE(channel.members.isEmpty());
  // One member record is no mosaic: the title's initials.
  ConversationAvatar single({conversation("group", {}, {member(QStringLiteral("A"))}), 40, {}}, nullptr, &cache);
  EXPECT_EQ(single.form(), Form::avatar);
  EXPECT_FALSE(conversation_avatar::avatarLook(single.params()).group);
  EXPECT_EQ(avatar::initials(conversation_avatar::avatarLook(single.params()).name), QStringLiteral("GH"));
  QCborMap untitled;
  EXPECT_EQ(conversation_avatar::avatarLook({untitled, 40, {}}).name, QStringLiteral("?"));
  EXPECT_EQ(conversation_avatar::formOf(QCborMap{{QStringLiteral("is_self_note"), true}}), Form::selfNote);

  // Three member records: the three-cell mosaic, keyed per cell; a record
  // without initials or picture is a plain cell.
  QWidget page;
  auto* row = new QHBoxLayout(&page);
  auto* mosaic = new ConversationAvatar(
      {conversation("group", {}, {member(QStringLiteral("Ann")), member(QString()), member(QStringLiteral("C"))}), 41, {}},
      nullptr, &cache);
  row->addWidget(mosaic);
  layoutAt(&page, QSize(200, 100));
  ASSERT_EQ(mosaic->form(), Form::mosaic);
  const auto cells = mosaic->cells();
  ASSERT_EQ(cells.size(), 3);
  EXPECT_EQ(cells[2].first, QStringLiteral("conversation-avatar-cell-2"));
  EXPECT_EQ(cells[0].second, QRectF(0, 0, 20, 41));
  EXPECT_EQ(cells[1].second, QRectF(21, 0, 20, 20));
  const QImage img = mosaic->grab().toImage();
  for (int x = 24; x < 32; ++x)
    for (int y = 7; y < 16; ++y) EXPECT_EQ(img.pixelColor(x, y), QColor::fromRgba(avatar::kConversationCell)) << x << "," << y;
  EXPECT_EQ(img.pixelColor(20, 10), Theme::of(mosaic).scheme.surface);  // the gap
}

}  // namespace
}  // namespace kivo::ui::test
