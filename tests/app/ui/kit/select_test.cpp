#include "../kit_test_support.h"
#include "ui/theme/icons.h"
#include "ui/kit/input.h"
#include "ui/kit/choice_fold.h"
#include "ui/kit/combobox.h"
#include "ui/kit/form.h"
#include "ui/kit/label.h"
#include "ui/kit/popover_list.h"
#include "ui/kit/select.h"
#include "ui/kit/text_field.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

namespace kivo::ui::test {
namespace {

// ---- Folding ----

TEST(ChoiceFold, TableHoldsTheListedCharactersOnly) {
  const auto& table = select::choiceFold();
  EXPECT_EQ(table.size(), 246);
  QSet<char16_t> bases;
  for (char16_t base : table) bases.insert(base);
  EXPECT_FALSE(bases.contains(u'q'));
  EXPECT_EQ(bases.size(), 25);
  for (char16_t kept : {u'ß', u'æ', u'ø', u'ł', u'đ', u'ı'}) EXPECT_FALSE(table.contains(kept)) << char(kept);
}

TEST(ChoiceFold, Cases) {
  struct Case {
    const char* text;
    const char* folded;
  };
  const Case cases[] = {
      {"Café", "cafe"},
      {"CAFÉ", "cafe"},        // upper case lowered before the table
      {"Ærø", "ærø"},          // æ and ø are not in the table
      {"Straße", "straße"},    // nor is ß
      {"Łódź", "łodz"},        // ł stays; ó and ź fold
      {"Nguyễn Thị", "nguyen thi"},
      {"Ḃḟ", "bf"},
      {"e\u0301te\u0301", "ete"},  // decomposed accents disappear
      {"й", "й"},              // not a general decomposition: Cyrillic short i stays
      {"ά", "ά"},              // nor Greek
      {"ǅ", "ǆ"},              // lower-cased, not in the table
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(select::kivoFoldChoice(QString::fromUtf8(c.text)), QString::fromUtf8(c.folded)) << c.text;
}

// ---- Option lists ----

TEST(KivoOptionList, ViewsIndexTheirBaseWithoutCopies) {
  QList<KivoOption> base;
  for (int i = 0; i < 5; ++i) base << KivoOption{i, {}, QStringLiteral("o%1").arg(i), {}, {}, {}, false};
  KivoOption none;
  none.label = QStringLiteral("none");
  const KivoOptionList all = KivoOptionList::view(base, std::nullopt, {none});
  ASSERT_EQ(all.size(), 6);
  EXPECT_EQ(all[0].label, QStringLiteral("none"));
  EXPECT_EQ(all[5].label, QStringLiteral("o4"));
  EXPECT_EQ(&all[3], &base.at(2));  // the very option, not a copy
  const KivoOptionList some = KivoOptionList::view(base, QList<int>{4, 1});
  QStringList labels;
  for (const KivoOption& o : some) labels << o.label;
  EXPECT_EQ(labels, (QStringList{QStringLiteral("o4"), QStringLiteral("o1")}));
  EXPECT_EQ(some.toList().size(), 2);
  // Copies share; equal but separately built lists do not.
  const KivoOptionList copy = some;
  EXPECT_TRUE(copy.sharesWith(some));
  EXPECT_FALSE(KivoOptionList::view(base, QList<int>{4, 1}).sharesWith(some));
  EXPECT_TRUE(KivoOptionList::view(base, QList<int>{4, 1}).sameRowsAs(some));
  EXPECT_FALSE(KivoOptionList::view(base, QList<int>{1, 4}).sameRowsAs(some));
  EXPECT_FALSE(KivoOptionList::view(QList<KivoOption>(base.begin(), base.end()), QList<int>{4, 1}).sameRowsAs(some));
  const KivoOptionList plain = base;
  EXPECT_TRUE(plain.sharesWith(KivoOptionList(base)));
  EXPECT_FALSE(plain.sharesWith(all));
  EXPECT_TRUE(KivoOptionList().isEmpty());
}

// ---- The kit select ----

KivoOption selectOption(const QString& label, const QVariant& value, const QString& meta = {}) {
  KivoOption o;
  o.label = label;
  o.value = value;
  o.meta = meta;
  return o;
}

class KitSelectTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    window.resize(800, 600);
    other = new QLineEdit(&window);
    other->setGeometry(20, 500, 200, 30);
    select = new KivoKitSelect(params(), &window);
    select->setGeometry(20, 20, 300, select->sizeHint().height());
    other->setFocus();
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
  }
  KivoKitSelect::Params params() {
    KivoKitSelect::Params p;
    p.value = value;
    p.options = options;
    p.label = QStringLiteral("City");
    p.hintText = hintText;
    p.onChanged = [this](const QVariant& v) {
      changes << v;
      value = v;
      select->setParams(params());
    };
    return p;
  }
  void rebuild() { select->setParams(params()); }
  KivoCombobox* combo() const { return select->combobox(); }
  QStringList shown() const {
    QStringList out;
    for (const KivoOption& o : combo()->params().options) out << o.label;
    return out;
  }
  void open() {
    combo()->lineEdit()->setFocus();
    QTest::keyClick(combo()->lineEdit(), Qt::Key_Down);  // a drop-down opens on a key, not on focus
  }
  // Typed key by key, accented letters too.
  void type(const QString& text) {
    for (const QChar c : text) {
      if (c.unicode() < 0x80) {
        QTest::keyClick(combo()->lineEdit(), char(c.unicode()));
      } else {
        QTest::sendKeyEvent(QTest::Press, combo()->lineEdit(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, combo()->lineEdit(), Qt::Key_unknown, QString(c), Qt::NoModifier);
      }
    }
  }

  QWidget window;
  QLineEdit* other = nullptr;
  KivoKitSelect* select = nullptr;
  QVariant value;
  std::optional<QString> hintText = QStringLiteral("Any city");
  QList<KivoOption> options{selectOption(QStringLiteral("Café Town"), 1), selectOption(QStringLiteral("Ærøskøbing"), 2),
                            selectOption(QStringLiteral("Berlin"), 3, QStringLiteral("cafe capital")),
                            selectOption(QStringLiteral("Bern"), 4)};
  QVariantList changes;
};

TEST_F(KitSelectTest, FoldedQueriesMatchFoldedLabels) {
  struct Case {
    const char* query;
    QStringList shown;
  };
  const Case cases[] = {
      {"cafe", {QStringLiteral("Café Town")}},
      {"CAFE", {QStringLiteral("Café Town")}},
      {"café", {QStringLiteral("Café Town")}},
      {"ærø", {QStringLiteral("Ærøskøbing")}},
      {"aero", {}},
      {"ber", {QStringLiteral("Berlin"), QStringLiteral("Bern")}},
      {"capital", {}},  // meta is not searched
      {"  bern  ", {QStringLiteral("Bern")}},
  };
  // More than six options make the field searchable.
  for (int i = 0; i < 3; ++i) options << selectOption(QStringLiteral("Zagreb %1").arg(i), 10 + i);
  rebuild();
  ASSERT_TRUE(combo()->params().searchable);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    open();
    type(QString::fromUtf8(c.query));
    EXPECT_EQ(shown(), c.shown);
    other->setFocus();
    QApplication::processEvents();
  }
}

TEST_F(KitSelectTest, NoneEntryLeadsTheFullListAndClearsTheChoice) {
  for (int i = 0; i < 3; ++i) options << selectOption(QStringLiteral("Zagreb %1").arg(i), 10 + i);
  value = 3;
  rebuild();
  open();
  EXPECT_EQ(shown().first(), QStringLiteral("Any city"));
  EXPECT_EQ(shown().size(), options.size() + 1);
  // Typing any letter removes it; blanks alone keep it.
  type(QStringLiteral("  "));
  EXPECT_EQ(shown().first(), QStringLiteral("Any city"));
  type(QStringLiteral("b"));
  EXPECT_NE(shown().first(), QStringLiteral("Any city"));
  // Picking it reports an absent value.
  other->setFocus();
  QApplication::processEvents();
  open();
  QTest::keyClick(combo()->lineEdit(), Qt::Key_Home);
  QTest::keyClick(combo()->lineEdit(), Qt::Key_Return);
  ASSERT_EQ(changes.size(), 1);
  EXPECT_FALSE(changes.first().isValid());
  EXPECT_EQ(combo()->lineEdit()->text(), QString());
}

TEST_F(KitSelectTest, NoNoneEntryWhenAnOptionIsAlreadyAbsentOrThereIsNoPlaceholder) {
  options << selectOption(QStringLiteral("Anywhere"), QVariant());
  rebuild();
  open();
  EXPECT_EQ(shown().first(), QStringLiteral("Café Town"));
  EXPECT_EQ(shown().size(), options.size());
  other->setFocus();
  options.removeLast();
  hintText.reset();
  rebuild();
  open();
  EXPECT_EQ(shown().size(), options.size());
}

TEST_F(KitSelectTest, SearchableOnlyWithManyOptionsOrPictures) {
  struct Case {
    int count;
    bool picture;
    bool searchable;
  };
  for (const Case& c : {Case{6, false, false}, Case{7, false, true}, Case{1, true, true}}) {
    options.clear();
    for (int i = 0; i < c.count; ++i) options << selectOption(QStringLiteral("City %1").arg(i), i);
    if (c.picture) options[0].leading = KivoVisual::glyph(QStringLiteral("person"));
    rebuild();
    EXPECT_EQ(combo()->params().searchable, c.searchable) << c.count;
    EXPECT_EQ(combo()->lineEdit()->isReadOnly(), !c.searchable);
  }
  // A read-only drop-down: typing does nothing, Space opens and picks.
  options.clear();
  for (int i = 0; i < 6; ++i) options << selectOption(QStringLiteral("City %1").arg(i), i);
  rebuild();
  combo()->lineEdit()->setFocus();
  type(QStringLiteral("x"));
  EXPECT_FALSE(combo()->isOpen());
  QTest::keyClick(combo()->lineEdit(), Qt::Key_Space);
  EXPECT_TRUE(combo()->isOpen());
  QTest::keyClick(combo()->lineEdit(), Qt::Key_Down);
  QTest::keyClick(combo()->lineEdit(), Qt::Key_Down);
  QTest::keyClick(combo()->lineEdit(), Qt::Key_Space);
  EXPECT_EQ(changes, QVariantList{1});
  EXPECT_EQ(combo()->lineEdit()->text(), QStringLiteral("City 1"));
}

TEST_F(KitSelectTest, UnknownValueShowsThePlaceholderAndNoActiveRow) {
  options[0].leading = KivoVisual::glyph(QStringLiteral("person"));
  value = 99;
  rebuild();
  EXPECT_EQ(combo()->lineEdit()->text(), QString());
  EXPECT_EQ(combo()->lineEdit()->placeholderText(), QStringLiteral("Any city"));
  EXPECT_FALSE(combo()->prefix());
  open();
  EXPECT_TRUE(combo()->isOpen());
  // The key that opened it moves nothing; the next one does.
  EXPECT_EQ(combo()->active(), -1);
  QTest::keyClick(combo()->lineEdit(), Qt::Key_Down);
  EXPECT_EQ(combo()->active(), 0);
}

TEST_F(KitSelectTest, OpeningMakesTheChosenRowActiveUnlessAFilterIsLeftOver) {
  for (int i = 0; i < 3; ++i) options << selectOption(QStringLiteral("Zagreb %1").arg(i), 10 + i);
  value = 4;  // Bern
  options[3].leading = KivoVisual::glyph(QStringLiteral("star"));
  rebuild();
  EXPECT_EQ(combo()->lineEdit()->text(), QStringLiteral("Bern"));
  EXPECT_TRUE(combo()->prefix().sameAs(options[3].leading));
  open();
  EXPECT_EQ(combo()->active(), 4);  // Bern, after the none entry
  EXPECT_EQ(combo()->lineEdit()->placeholderText(), QStringLiteral("Bern"));
  // Close with a filter typed: the query outlives the closing.
  type(QStringLiteral("zag"));
  EXPECT_EQ(shown().size(), 3);
  QTest::keyClick(combo()->lineEdit(), Qt::Key_Escape);
  EXPECT_EQ(select->query(), QStringLiteral("zag"));
  // Reopening resets to the full list, which counts as new options.
  QTest::keyClick(combo()->lineEdit(), Qt::Key_Down);
  EXPECT_EQ(select->query(), QString());
  EXPECT_EQ(shown().size(), options.size() + 1);
  EXPECT_EQ(combo()->active(), 0);  // the none entry
}

TEST_F(KitSelectTest, FooterPassesThroughAndNoOwnerDisables) {
  int taps = 0;
  KivoKitSelect::Params p = params();
  p.footer = KivoSelectFooter{QStringLiteral("helpdesk-create-desk"), QStringLiteral("helpdesk.create_new_desk"),
                              QStringLiteral("add"), [&] { ++taps; }};
  select->setParams(p);
  open();
  QWidget* footer = combo()->popover()->footerRow();
  ASSERT_TRUE(footer);
  EXPECT_EQ(footer->objectName(), QStringLiteral("helpdesk-create-desk"));
  EXPECT_EQ(footer->accessibleName(), QStringLiteral("Create new desk"));
  QTest::mouseClick(footer, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_EQ(taps, 1);
  p.onChanged = {};
  select->setParams(p);
  EXPECT_FALSE(combo()->isEnabledControl());
}

// ---- Menu items, plain texts, the select and its form field ----

TEST(ChoiceText, TextsOfAView) {
  QWidget row;
  auto* h = new QHBoxLayout(&row);
  h->addWidget(new IconView(QStringLiteral("person")));
  h->addWidget(new Label(QStringLiteral("Ada")));
  auto* padded = new QWidget;
  auto* inner = new QHBoxLayout(padded);
  inner->setContentsMargins(8, 0, 8, 0);
  inner->addWidget(new Label(QStringLiteral("Lovelace")));
  h->addWidget(padded);
  h->addWidget(new Label(QString()));
  EXPECT_EQ(input::choiceText(&row), QStringLiteral("Ada Lovelace"));
  QLabel rich(QStringLiteral("<b>Bold</b> &amp; plain"));
  rich.setTextFormat(Qt::RichText);
  EXPECT_EQ(input::choiceText(&rich), QStringLiteral("Bold & plain"));
  QWidget empty;
  EXPECT_EQ(input::choiceText(&empty), QString());
  EXPECT_EQ(input::choiceText(nullptr), QString());
}

using SelectTest = KitTest;

TEST_F(SelectTest, CollapsedWidthFollowsTheLongestOption) {
  EXPECT_EQ(KivoSelect::collapsedWidth({}), 64);
  QList<KivoMenuItem> items{{1, new Label(QString(200, QChar('W'))), true}};
  EXPECT_EQ(KivoSelect::collapsedWidth(items), 240);
  KivoSelect::Params p;
  p.items = items;
  p.isExpanded = false;
  KivoSelect select(p);
  EXPECT_EQ(select.width(), 240);
  EXPECT_EQ(select.maximumWidth(), 240);
  const QFontMetricsF fm(Theme::font(13));
  QList<KivoMenuItem> shortItems{{1, new Label(QStringLiteral("Open")), true}, {2, new Label(QStringLiteral("Closed")), true}};
  EXPECT_EQ(KivoSelect::collapsedWidth(shortItems),
            int(std::ceil(std::max(64.0, fm.horizontalAdvance(QStringLiteral("Closed")) + KivoSelect::kCollapsedChrome))));
  for (const KivoMenuItem& item : shortItems) delete item.child;
}

TEST_F(SelectTest, CollapsedSelectShowsItsLongestLabelWhole) {
  KivoSelect::Params p;
  p.items = {{1, new Label(QStringLiteral("Low")), true}, {2, new Label(QStringLiteral("Urgent")), true}};
  p.value = 2;
  p.isExpanded = false;
  KivoSelect select(p);
  select.show();
  QCoreApplication::processEvents();
  const QList<QLineEdit*> edits = select.findChildren<QLineEdit*>();
  ASSERT_FALSE(edits.isEmpty());
  QLineEdit* edit = edits.first();
  EXPECT_EQ(edit->text(), QStringLiteral("Urgent"));
  const QMargins m = edit->textMargins();
  EXPECT_GE(edit->width() - m.left() - m.right(), QFontMetrics(edit->font()).horizontalAdvance(edit->text()));
}

TEST_F(SelectTest, ItemsBecomeOptions) {
  auto* withIcon = new QWidget;
  auto* h = new QHBoxLayout(withIcon);
  h->addWidget(new IconView(QStringLiteral("flag")));
  h->addWidget(new Label(QStringLiteral("Urgent")));
  QVariant chosen;
  KivoSelect::Params p;
  p.items = {{QStringLiteral("low"), new Label(QStringLiteral("Low")), true},
             {QStringLiteral("high"), withIcon, true},
             {QStringLiteral("gone"), new Label(QStringLiteral("Retired")), false}};
  p.value = QStringLiteral("high");
  p.onChanged = [&](const QVariant& v) { chosen = v; };
  p.key = QStringLiteral("priority");
  KivoSelect select(p);
  EXPECT_EQ(select.objectName(), QStringLiteral("priority"));
  const auto options = select.combobox()->params().options;
  ASSERT_EQ(options.size(), 3);
  EXPECT_EQ(options[1].label, QStringLiteral("Urgent"));
  EXPECT_TRUE(bool(options[1].child));   // drawn in place of the label
  EXPECT_FALSE(bool(options[0].child));  // a plain text draws as the label
  EXPECT_TRUE(options[2].disabled);
  EXPECT_EQ(select.combobox()->lineEdit()->text(), QStringLiteral("Urgent"));
  // Children left out of a rebuild are deleted; those passed again are kept.
  QPointer<QWidget> dropped = p.items[0].child;
  QPointer<QWidget> kept = withIcon;
  p.items.removeFirst();
  select.setParams(p);
  EXPECT_FALSE(dropped);
  EXPECT_TRUE(kept);
  // No callback: read-only.
  p.onChanged = {};
  select.setParams(p);
  EXPECT_FALSE(select.combobox()->isEnabledControl());
}

class SelectFormFieldTest : public KitTest {
 protected:
  KivoSelectFormField::Params params(const QVariant& initial) {
    KivoSelectFormField::Params p;
    p.items = items;
    p.initialValue = initial;
    p.decoration.labelText = QStringLiteral("Status");
    p.decoration.helperText = QStringLiteral("Where the order stands");
    p.validator = [](const QVariant& v) { return v.isValid() ? QString() : QStringLiteral("Pick a status"); };
    p.onChanged = [this](const QVariant& v) { changes << v; };
    return p;
  }
  void SetUp() override {
    KitTest::SetUp();
    items = {{QStringLiteral("open"), new Label(QStringLiteral("Open")), true},
             {QStringLiteral("done"), new Label(QStringLiteral("Done")), true}};
  }
  QList<KivoMenuItem> items;
  QVariantList changes;
};

TEST_F(SelectFormFieldTest, InitialValueReplacesTheChoiceOnlyWhenItChanges) {
  KitForm form;
  auto* field = new KivoSelectFormField(params(QStringLiteral("open")), &form);
  KivoCombobox* combo = field->select()->combobox();
  EXPECT_EQ(combo->lineEdit()->text(), QStringLiteral("Open"));
  EXPECT_EQ(combo->params().label, QStringLiteral("Status"));
  EXPECT_EQ(combo->params().hint, QStringLiteral("Where the order stands"));
  combo->pick(combo->params().options[1]);
  EXPECT_EQ(field->value(), QVariant(QStringLiteral("done")));
  EXPECT_EQ(changes, QVariantList{QStringLiteral("done")});
  field->setParams(params(QStringLiteral("open")));  // same initial value: the user's choice stays
  EXPECT_EQ(field->value(), QVariant(QStringLiteral("done")));
  EXPECT_EQ(combo->lineEdit()->text(), QStringLiteral("Done"));
  field->setParams(params(QStringLiteral("done")));
  field->setParams(params(QStringLiteral("open")));  // another one replaces it
  EXPECT_EQ(field->value(), QVariant(QStringLiteral("open")));
  EXPECT_EQ(combo->lineEdit()->text(), QStringLiteral("Open"));
}

TEST_F(SelectFormFieldTest, ErrorsAppearOnlyWhenTheFormValidates) {
  KitForm form;
  KivoSelectFormField::Params p = params(QVariant());
  auto* hint = new QWidget;
  auto* h = new QHBoxLayout(hint);
  h->addWidget(new Label(QStringLiteral("Choose")));
  h->addWidget(new Label(QStringLiteral("one")));
  p.hint = hint;
  auto* field = new KivoSelectFormField(p, &form);
  KivoCombobox* combo = field->select()->combobox();
  EXPECT_EQ(combo->params().hintText, QStringLiteral("Choose one"));
  EXPECT_FALSE(combo->params().error);
  EXPECT_TRUE(combo->isEnabledControl());
  EXPECT_FALSE(form.validate());
  EXPECT_EQ(combo->params().error, QStringLiteral("Pick a status"));
  EXPECT_EQ(combo->messageLabel()->fullText(), QStringLiteral("Pick a status"));
  // The field's own error line stays hidden: the select shows it.
  EXPECT_TRUE(field->formField()->findChild<Label*>(QString(), Qt::FindDirectChildrenOnly)->isHidden());
  ASSERT_EQ(combo->params().options[0].label, QStringLiteral("Choose one"));  // the none entry
  combo->pick(combo->params().options[1]);
  EXPECT_TRUE(form.validate());
  EXPECT_FALSE(combo->params().error);
  form.reset();
  EXPECT_FALSE(field->value().isValid());
  EXPECT_EQ(combo->lineEdit()->text(), QString());
}

// A choice tells the enclosing form before the owner hears of it; a new
// initial value, a reset or a validation is no change by the user.
TEST_F(SelectFormFieldTest, AChoiceTellsTheFormThatTheFieldChanged) {
  KitForm form;
  auto* field = new KivoSelectFormField(params(QStringLiteral("open")), &form);
  QStringList events;
  QObject::connect(&form, &KitForm::changed, &form, [&](KitFormField* f) {
    EXPECT_EQ(f, field->formField());
    EXPECT_EQ(f->value(), field->value());  // recorded before the form hears of it
    events << QStringLiteral("form:") + field->value().toString();
  });
  QObject::connect(field->formField(), &KitFormField::changed, &form, [&] { events << QStringLiteral("field"); });
  KivoSelectFormField::Params p = params(QStringLiteral("open"));
  p.onChanged = [&](const QVariant& v) { events << QStringLiteral("owner:") + v.toString(); };
  field->setParams(p);
  KivoCombobox* combo = field->select()->combobox();
  combo->pick(combo->params().options[1]);
  EXPECT_EQ(events, (QStringList{"field", "form:done", "owner:done"}));

  events.clear();
  KivoSelectFormField::Params other = p;
  other.initialValue = QStringLiteral("done");
  field->setParams(other);
  form.validate();
  form.reset();
  EXPECT_TRUE(events.isEmpty()) << events.join(',').toStdString();

  // Outside a form a choice still reaches its owner.
  KivoSelectFormField::Params looseParams = p;
  looseParams.initialValue = QVariant();
  looseParams.items = {{QStringLiteral("open"), new Label(QStringLiteral("Open")), true}};
  KivoSelectFormField loose(looseParams);
  loose.select()->combobox()->pick(loose.select()->combobox()->params().options[0]);
  EXPECT_EQ(events, QStringList{"owner:open"});
}

}  // namespace
}  // namespace kivo::ui::test
