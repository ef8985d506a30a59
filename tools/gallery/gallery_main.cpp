// kivo-gallery: every kit widget, in the light theme on the left and the
// dark theme on the right.
//   kivo-gallery [--page N] [--width PX] [--text-scale SCALE] [--screenshot PATH]
//   (PATH: grab the window and quit)
#include "gallery_chat.h"
#include "gallery_media.h"
#include "gallery_navigation.h"
#include "gallery_pages.h"
#include "core/api/json_values.h"
#include "ui/text/code_block.h"
#include "ui/text/code_block_builder.h"
#include "ui/kit/content_card.h"
#include "ui/kit/descriptions.h"
#include "ui/kit/field_label.h"
#include "ui/theme/icons.h"
#include "ui/kit/input.h"
#include "ui/kit/card.h"
#include "ui/kit/combobox.h"
#include "ui/kit/controls.h"
#include "ui/kit/environment.h"
#include "ui/kit/field.h"
#include "ui/kit/form.h"
#include "ui/kit/info_section.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/loading.h"
#include "ui/kit/modal.h"
#include "ui/kit/navigator.h"
#include "ui/kit/panel.h"
#include "ui/kit/picker_field.h"
#include "ui/kit/select.h"
#include "ui/kit/table.h"
#include "ui/kit/tag.h"
#include "ui/kit/tile_wrap.h"
#include "ui/text/markdown_view.h"
#include "ui/kit/notices.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QCborMap>
#ifdef KIVO_GALLERY_WORKSPACE
#include "core/api/api_client.h"
#include "core/session/session.h"
#include "core/storage/memory_store.h"
#include "workspace/workspace_server.h"
#endif
#include <QCommandLineParser>
#include <QGridLayout>
#include <QScrollArea>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

using namespace kivo::ui;
using kivo::JsonValues;

namespace {

// Page 8's session on the gallery's test workspace.
kivo::Session* galleryChatSession = nullptr;

Label* heading(const QString& text) {
  auto* l = new Label(text);
  l->setFont(Theme::font(11, 600));
  l->setTextColor(QColor::fromRgba(0xFF8A94A3));
  return l;
}

QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 8) {
  auto* w = new QWidget;
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(spacing);
  for (QWidget* x : widgets) l->addWidget(x, 0, Qt::AlignVCenter);
  l->addStretch();
  return w;
}

QWidget* controlsColumn(TextController* controller) {
  auto* col = new QWidget;
  auto* v = new QVBoxLayout(col);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  v->addWidget(heading(QStringLiteral("BUTTONS")));
  auto* disabled = new KitButton({KitButton::Variant::Filled, {}, QStringLiteral("Disabled"), {}, false});
  disabled->setEnabled(false);
  v->addWidget(row({new KitButton({KitButton::Variant::Filled, {}, QStringLiteral("Save"), QStringLiteral("check"), false}),
                    new KitButton({KitButton::Variant::Outlined, {}, QStringLiteral("Cancel"), {}, false}),
                    new KitButton({KitButton::Variant::Text, {}, QStringLiteral("Details"), {}, false}),
                    new KitButton({KitButton::Variant::Elevated, {}, QStringLiteral("Share"), {}, false}),
                    new KitButton({KitButton::Variant::Filled, {}, QStringLiteral("Delete"), {}, true}), disabled}));
  v->addWidget(row({new KitIconButton({QStringLiteral("close"), QStringLiteral("Close"), {}}),
                    new KitIconButton({QStringLiteral("refresh"), QStringLiteral("Retry"), {}}),
                    new KitChip({QStringLiteral("Open"), true, {}}), new KitChip({QStringLiteral("Closed"), false, {}}),
                    new KitChip({QStringLiteral("Mine"), false, QStringLiteral("person")})}));
  v->addWidget(heading(QStringLiteral("TAGS")));
  v->addWidget(row({new KivoTag({QStringLiteral("Neutral")}), new KivoTag({QStringLiteral("Primary"), KivoTone::primary}),
                    new KivoTag({QStringLiteral("Success"), KivoTone::success}),
                    new KivoTag({QStringLiteral("Warning"), KivoTone::warning}),
                    new KivoTag({QStringLiteral("Error"), KivoTone::error}), new KivoTag({QStringLiteral("Info"), KivoTone::info})},
                   6));
  v->addWidget(row({new KivoTag({QStringLiteral("Teal"), KivoTone::teal}), new KivoTag({QStringLiteral("Purple"), KivoTone::purple}),
                    new KivoTag({QStringLiteral("Amber"), KivoTone::amber}),
                    new KivoStatusTag({QStringLiteral("in_progress"), QStringLiteral("In progress"), std::nullopt}),
                    new KivoStatusTag({QStringLiteral("overdue"), QStringLiteral("Overdue"), std::nullopt})},
                   6));
  v->addWidget(heading(QStringLiteral("INPUTS")));
  KivoInput::Params name;
  name.controller = controller;
  name.label = QStringLiteral("Name");
  name.required = true;
  name.hint = QStringLiteral("Full name");
  name.maxLength = 40;
  KivoInput::Params search;
  search.controller = new TextController({}, col);
  search.hint = QStringLiteral("Search");
  search.prefixIcon = QStringLiteral("search");
  KivoInput::Params off;
  off.controller = new TextController(QStringLiteral("Read only"), col);
  off.label = QStringLiteral("Disabled");
  off.enabled = false;
  auto* inputs = new QWidget;
  auto* grid = new QGridLayout(inputs);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(12);
  grid->addWidget(new KivoInput(name), 0, 0);
  grid->addWidget(new KivoInput(off), 0, 1);
  grid->addWidget(new KivoInput(search), 1, 0);
  auto* amount = new KivoInput([&] {
    KivoInput::Params p;
    p.controller = new TextController(QStringLiteral("120.00"), col);
    p.showLabel = false;
    p.label = QStringLiteral("Amount");
    return p;
  }());
  grid->addWidget(new KivoField({QStringLiteral("Amount *"), false, amount}), 1, 1, Qt::AlignBottom);
  v->addWidget(inputs);
  v->addWidget(heading(QStringLiteral("NOTICES")));
  v->addWidget(new Notice({QStringLiteral("Could not load the invoices."), NoticeTone::warning, [] {}, nullptr, QMargins()}));
  v->addWidget(new Notice({QStringLiteral("The server refused the change."), NoticeTone::error, {},
                           new KitButton({KitButton::Variant::Text, {}, QStringLiteral("Details"), {}, false}), QMargins()}));
  v->addWidget(new Notice({QStringLiteral("Saved."), NoticeTone::success, {}, nullptr, QMargins()}));
  v->addWidget(heading(QStringLiteral("LOADING")));
  auto* busy = new KivoBusyBar;
  v->addWidget(busy);
  v->addWidget(new KivoLoading({3, 3, false}));
  v->addStretch();
  return col;
}

QWidget* containersColumn() {
  auto* col = new QWidget;
  auto* v = new QVBoxLayout(col);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  v->addWidget(heading(QStringLiteral("PANEL AND CARD")));
  auto* panelBody = new QWidget;
  auto* pb = new QVBoxLayout(panelBody);
  pb->addWidget(new Label(QStringLiteral("Panel content sits here.")));
  v->addWidget(new KivoPanel({QStringLiteral("Invoices"), QStringLiteral("Last 30 days"),
                              new KitButton({KitButton::Variant::Outlined, QString(), QStringLiteral("New invoice"),
                                             QStringLiteral("add"), false}),
                              panelBody, QMargins(16, 12, 16, 12)}));
  auto* cardBody = new QWidget;
  auto* cb = new QVBoxLayout(cardBody);
  cb->setContentsMargins(0, 0, 0, 0);
  cb->setSpacing(0);
  cb->addWidget(new KivoCardHeader(QStringLiteral("Card header")));
  auto* emptyAction = new KitButton({KitButton::Variant::Filled, {}, QStringLiteral("Add record"), QStringLiteral("add"), false});
  auto* empty = new EmptyState({QStringLiteral("No records yet"), QStringLiteral("Records you add show up here."),
                                QStringLiteral("inbox"), false, emptyAction});
  empty->setMinimumHeight(250);
  cb->addWidget(empty);
  v->addWidget(new KivoCard({cardBody, QMargins()}));
  v->addWidget(heading(QStringLiteral("INFO SECTION AND LIST TILES")));
  auto* more = new KitExpansionTile(QStringLiteral("Advanced"));
  v->addWidget(new KivoInfoSection(
      {QStringLiteral("Notifications"),
       {new KitListTile({QStringLiteral("Desktop alerts"), QStringLiteral("Show a banner for new messages"),
                         QStringLiteral("notifications"), KitListTile::Variant::Switch, true, {}}),
        new KitListTile({QStringLiteral("Sound"), {}, QStringLiteral("volume_up"), KitListTile::Variant::Checkbox, false, {}}),
        new KitListTile({QStringLiteral("Language"), {}, QStringLiteral("language"), KitListTile::Variant::Plain, false,
                         QStringLiteral("English")}),
        more},
       56}));
  v->addWidget(heading(QStringLiteral("TILE WRAP AND ACCENTS")));
  QList<QWidget*> tiles;
  for (const char* t : {"Revenue  12,400", "Open  18", "Overdue  3"}) {
    auto* label = new Label(QString::fromUtf8(t));
    label->setContentsMargins(12, 10, 12, 10);
    tiles << new KivoCard({label, QMargins()});
  }
  auto* hat = new BirthdayHat;
  hat->setFixedSize(32, 32);
  tiles << new AccentIcon({QStringLiteral("bookmark"), QColor::fromRgba(0xFFB58028), 44}) << hat;
  v->addWidget(new KivoTileWrap({tiles, 12, 12}));
  v->addStretch();
  return col;
}

// A narrow column of wrapping kit texts: each gets the height its lines take
// (the column scrolls when they take more than the window's height).
QWidget* wrappingColumn() {
  auto* scroll = new QScrollArea;
  scroll->setFixedWidth(260);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* col = new QWidget;
  auto* v = new QVBoxLayout(col);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  v->addWidget(heading(QStringLiteral("WRAPPING TEXT (NARROW)")));
  v->addWidget(new Notice({QStringLiteral("Unable to reach your workspace. Check your connection and try again."),
                           NoticeTone::warning, [] {}, nullptr, QMargins()}));
  auto* cardBody = new QWidget;
  auto* cb = new QVBoxLayout(cardBody);
  cb->setContentsMargins(0, 0, 0, 0);
  cb->setSpacing(0);
  cb->addWidget(new KivoCardHeader(QStringLiteral("Saved accounts that could not be restored")));
  auto* text = new Label(QStringLiteral("Your saved accounts are still on this device. Unlock your device and check "
                                        "your connection, then retry restoring them."));
  text->setWordWrap(true);
  text->setContentsMargins(16, 12, 16, 12);
  cb->addWidget(text);
  v->addWidget(new KivoCard({cardBody, QMargins()}));
  KivoInput::Params notes;
  notes.controller = new TextController({}, col);
  notes.label = QStringLiteral("Notes for the desk, shown to every agent who opens the ticket");
  notes.hint = QStringLiteral("Describe what happened, what you expected instead and what you tried so far.");
  notes.maxLines = 4;
  notes.hintMaxLines = 2;
  v->addWidget(new KivoInput(notes));
  auto* field = new KitFormField({new KivoInput([col] {
                                    KivoInput::Params p;
                                    p.controller = new TextController(QStringLiteral("ftp://x"), col);
                                    p.label = QStringLiteral("Workspace address");
                                    return p;
                                  }()),
                                  {}, {}, {},
                                  [](const QVariant&) {
                                    return QStringLiteral("Enter a workspace address without credentials, query "
                                                          "parameters or fragments.");
                                  },
                                  {}});
  field->validate();
  v->addWidget(field);
  v->addWidget(new KivoInfoSection(
      {QStringLiteral("Notifications for mentions and replies"),
       {new KitListTile({QStringLiteral("Desktop alerts for new messages"),
                         QStringLiteral("Show a banner while Kivo is in the background"), QStringLiteral("notifications"),
                         KitListTile::Variant::Switch, true, {}})},
       56}));
  v->addStretch();
  scroll->setWidget(col);
  col->setAutoFillBackground(false);
  return scroll;
}

QWidget* dataColumn() {
  auto* col = new QWidget;
  auto* v = new QVBoxLayout(col);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  v->addWidget(heading(QStringLiteral("TABLE")));
  auto text = [](const char* id, const char* label, qreal width, int flex) {
    return KivoColumn{id, label, [id](const QCborMap& o) { return KivoCell{JsonValues::text(o, id)}; }, false,
                      width, flex, Qt::AlignLeft | Qt::AlignVCenter};
  };
  KivoTable::Params tp;
  tp.columns = {text("number", "Number", 96, 0), text("party", "Customer", 140, 1),
                KivoColumn{"status", "Status", [](const QCborMap& o) {
                             const QString st = JsonValues::text(o, "status");
                             return KivoCell{st, tag::kivoStatusTone(st)};
                           }, false, 96, 0, Qt::AlignLeft | Qt::AlignVCenter},
                KivoColumn{"amount", "Amount", [](const QCborMap& o) { return KivoCell{JsonValues::text(o, "amount")}; },
                           false, 100, 0, Qt::AlignRight | Qt::AlignVCenter},
                KivoColumn{"__actions", "", [](const QCborMap& o) {
                             if (JsonValues::flag(o, "_footer")) return KivoCell{};
                             return KivoCell{{}, std::nullopt, false, {}, {{"edit", "edit", "common.edit"}, {"delete", "delete", "common.delete"}}};
                           }, true, 80, 0, Qt::AlignLeft | Qt::AlignVCenter}};
  const char* statuses[] = {"paid", "overdue", "pending", "sent", "draft"};
  for (int i = 0; i < 40; ++i)
    tp.rows.append(QCborMap{{"id", QString::number(i)}, {"number", QStringLiteral("INV-%1").arg(1040 + i)},
                               {"party", QStringLiteral("Northwind Traders %1").arg(i + 1)}, {"status", statuses[i % 5]},
                               {"amount", QString::number(1200 + i * 37.5, 'f', 2)}});
  tp.footer = QCborMap{{"_footer", true}, {"number", "Total"}, {"amount", "98,100.00"}};
  tp.rowKey = [](const QCborMap& o) { return JsonValues::text(o, "id"); };
  tp.maxHeight = 230;
  auto* table = new KivoTable(tp);
  v->addWidget(new KivoCard({table, QMargins()}));
  v->addWidget(heading(QStringLiteral("DESCRIPTIONS")));
  QList<KivoDescription> facts;
  facts << KivoDescription{QStringLiteral("Number"), new Label(QStringLiteral("INV-1040"))}
        << KivoDescription{QStringLiteral("Status"), new KivoStatusTag({QStringLiteral("paid"), QStringLiteral("Paid"), std::nullopt})}
        << KivoDescription{QStringLiteral("Customer"), new Label(QStringLiteral("Northwind Traders"))}
        << KivoDescription{QStringLiteral("Due"), new Label(QStringLiteral("2026-02-01"))}
        << KivoDescription{QStringLiteral("Notes"), new Label(QStringLiteral("Deliver to the back entrance.")), true};
  v->addWidget(new KivoDescriptions({facts, false}));
  v->addWidget(heading(QStringLiteral("CONTENT CARD")));
  auto* cardText = new Label(QStringLiteral("Ada Lovelace, analyst. Joined in 2024."));
  v->addWidget(new ContentCard({cardText, QStringLiteral("Profile"), QStringLiteral("person"),
                                new KitButton({KitButton::Variant::Outlined, {}, QStringLiteral("Edit"), QStringLiteral("edit"), false})}));
  v->addStretch();
  return col;
}

QWidget* dialogColumn(Navigator** navOut) {
  auto* nav = new Navigator;
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(heading(QStringLiteral("MODAL DIALOG")));
  v->addWidget(new KivoPageLoading);
  v->addStretch();
  nav->push(new Route(Route::Kind::Page, page));
  *navOut = nav;
  return nav;
}

// Choice controls: selects, a lookup, a picker field; `open` collects the
// comboboxes whose popovers the screenshot shows.
QWidget* choicesColumn(QList<KivoCombobox*>* open) {
  auto* col = new QWidget;
  auto* v = new QVBoxLayout(col);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(14);
  v->addWidget(heading(QStringLiteral("KIT SELECT (READ-ONLY, FOOTER)")));
  QList<KivoOption> desks;
  const char* deskNames[] = {"Front desk", "IT support", "Facilities", "Payroll"};
  const char* deskMeta[] = {"12 open", "4 open", "", "1 open"};
  for (int i = 0; i < 4; ++i) {
    KivoOption o;
    o.value = i;
    o.label = QString::fromUtf8(deskNames[i]);
    o.meta = QString::fromUtf8(deskMeta[i]);
    o.disabled = i == 2;
    desks << o;
  }
  KivoKitSelect::Params deskParams;
  deskParams.value = 1;
  deskParams.options = desks;
  deskParams.label = QStringLiteral("Desk");
  deskParams.hintText = QStringLiteral("All desks");
  deskParams.footer = KivoSelectFooter{QStringLiteral("helpdesk-create-desk"), QStringLiteral("helpdesk.create_new_desk"),
                                       QStringLiteral("add"), [] {}};
  auto* deskSelect = new KivoKitSelect(deskParams);
  deskParams.onChanged = [deskSelect](const QVariant& v) {
    auto p = deskSelect->params();
    p.value = v;
    deskSelect->setParams(p);
  };
  deskSelect->setParams(deskParams);
  v->addWidget(row({deskSelect}));
  *open << deskSelect->combobox();
  v->addSpacing(236);  // room for its popover

  v->addWidget(heading(QStringLiteral("SELECT WITH PICTURES AND SEARCH")));
  QList<KivoOption> people;
  const char* names[] = {"Ada Lovelace", "Grace Hopper", "Édouard Lucas", "Zoë Ærø", "Łukasz Nowak",
                         "Margaret Hamilton", "Katherine Johnson", "Alan Turing"};
  for (int i = 0; i < 8; ++i) {
    KivoOption o;
    o.value = i;
    o.label = QString::fromUtf8(names[i]);
    o.leading = KivoVisual::glyph(QStringLiteral("account_circle"), QColor::fromRgba(0xFF5B8DEF));
    people << o;
  }
  KivoKitSelect::Params peopleParams;
  peopleParams.value = 2;
  peopleParams.options = people;
  peopleParams.label = QStringLiteral("Assignee");
  peopleParams.hint = QStringLiteral("Type to narrow the list: accents do not matter.");
  peopleParams.onChanged = [](const QVariant&) {};
  v->addWidget(new KivoKitSelect(peopleParams));

  v->addWidget(heading(QStringLiteral("SELECT, NOT EXPANDED; ERROR; DISABLED")));
  auto* flagged = new QWidget;
  auto* fh = new QHBoxLayout(flagged);
  fh->setContentsMargins(0, 0, 0, 0);
  fh->setSpacing(6);
  fh->addWidget(new IconView(QStringLiteral("flag"), 16, QColor::fromRgba(0xFFE5484D)));
  fh->addWidget(new Label(QStringLiteral("Urgent")));
  fh->addStretch();
  KivoSelect::Params priority;
  priority.items = {{QStringLiteral("low"), new Label(QStringLiteral("Low")), true},
                    {QStringLiteral("high"), flagged, true}};
  priority.value = QStringLiteral("high");
  priority.label = QStringLiteral("Priority");
  priority.isExpanded = false;
  priority.onChanged = [](const QVariant&) {};
  KivoKitSelect::Params broken;
  broken.options = desks;
  broken.label = QStringLiteral("Queue");
  broken.hintText = QStringLiteral("Choose a queue");
  broken.error = QStringLiteral("A queue is required.");
  broken.onChanged = [](const QVariant&) {};
  KivoKitSelect::Params off;
  off.options = desks;
  off.value = 0;
  off.label = QStringLiteral("Desk (locked)");
  auto* lineOfSelects = new QWidget;
  auto* lh = new QHBoxLayout(lineOfSelects);
  lh->setContentsMargins(0, 0, 0, 0);
  lh->setSpacing(12);
  lh->addWidget(new KivoSelect(priority), 0, Qt::AlignTop);
  lh->addWidget(new KivoKitSelect(broken), 1, Qt::AlignTop);
  lh->addWidget(new KivoKitSelect(off), 1, Qt::AlignTop);
  v->addWidget(lineOfSelects);

  v->addWidget(heading(QStringLiteral("PICKER FIELD (REMOTE LOOKUP)")));
  KivoPickerField::Params picker;
  picker.label = QStringLiteral("Customer");
  picker.selectedLabel = QStringLiteral("Northwind Traders");
  picker.loadOptions = [](const QString& query) -> QCoro::Task<QList<KivoOption>> {
    QList<QCborMap> rows;
    const char* customers[] = {"Northwind Traders", "Contoso Ltd", "Fabrikam", "Tailspin Toys", "Wingtip Toys"};
    const char* cities[] = {"Seattle", "Zürich", "Lyon", "Oslo", "Kraków"};
    for (int i = 0; i < 5; ++i)
      if (QString::fromUtf8(customers[i]).contains(query, Qt::CaseInsensitive))
        rows << QCborMap{{QStringLiteral("name"), QString::fromUtf8(customers[i])},
                         {QStringLiteral("city"), QString::fromUtf8(cities[i])}};
    co_return picker_field::kivoLookupOptions<QCborMap>(
        rows, [](const QCborMap& r) { return r.value(QStringLiteral("name")).toString(); },
        [](const QCborMap& r) { return r.value(QStringLiteral("city")).toString(); });
  };
  picker.onPick = [](const QVariant&) -> QCoro::Task<void> { co_return; };
  auto* pickerField = new KivoPickerField(picker);
  v->addWidget(pickerField);
  *open << pickerField->combobox();
  v->addStretch();
  return col;
}

void openGalleryDialog(Navigator* nav) {
  auto task = [](Navigator* n) -> QCoro::Task<void> {
    co_await modal::showKivoDialog(n, [] {
      auto* body = new QWidget;
      auto* v = new QVBoxLayout(body);
      v->setContentsMargins(0, 0, 0, 0);
      v->setSpacing(12);
      KivoInput::Params name;
      name.controller = new TextController(QStringLiteral("Front desk"), body);
      name.label = QStringLiteral("Name");
      name.required = true;
      v->addWidget(new KivoInput(name));
      v->addWidget(new Notice({QStringLiteral("Agents of this desk lose access to closed tickets."), NoticeTone::warning,
                               {}, nullptr, QMargins()}));
      return new KivoModal({QStringLiteral("Edit desk"), body,
                            {new KitButton({KitButton::Variant::Outlined, {}, QStringLiteral("Cancel"), {}, false}),
                             new KitButton({KitButton::Variant::Filled, {}, QStringLiteral("Save"), {}, false})},
                            420, false});
    });
  };
  task(nav);
}

// Page 5: a chat answer in Markdown with code blocks, and blocks alone.
QWidget* markdownColumn() {
  auto* col = new QWidget;
  auto* v = new QVBoxLayout(col);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  v->addWidget(heading(QStringLiteral("MARKDOWN WITH CODE BLOCKS")));
  const QString answer = QStringLiteral(
      "To read the file **line by line**, open it with `open()` and loop over it "
      "(see [the tutorial](https://docs.python.org/3/tutorial/)):\n\n"
      "```Python\n"
      "def read_lines(path: str) -> list[str]:\n"
      "    \"\"\"Return the lines without their line ends.\"\"\"\n"
      "    with open(path, encoding=\"utf-8\") as f:\n"
      "        return [line.rstrip(\"\\n\") for line in f]  # keeps empty lines\n"
      "```\n\n"
      "Then call it from the shell:\n\n"
      "```sh\n"
      "python3 -c 'import reader; print(len(reader.read_lines(\"notes.txt\")))'\n"
      "```\n\n"
      "Raw HTML such as <b>this</b> stays text.");
  auto* view = new kivo::MarkdownView({answer, {{QStringLiteral("pre"), std::make_shared<kivo::CodeBlockBuilder>()}}});
  v->addWidget(new KivoCard({view, QMargins(16, 16, 16, 16)}));
  v->addStretch();
  return col;
}

QWidget* codeBlocksColumn() {
  auto* col = new QWidget;
  auto* v = new QVBoxLayout(col);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  v->addWidget(heading(QStringLiteral("CODE BLOCKS")));
  v->addWidget(new kivo::CodeBlock(
      QStringLiteral("const total = items\n  .filter((i) => i.active)\n  .reduce((sum, i) => sum + i.price * 1.2, 0);\n"
                     "console.log(`Total: ${total.toFixed(2)}`); // a line long enough to scroll sideways in a narrow block\n"),
      QStringLiteral("js")));
  v->addWidget(new kivo::CodeBlock(
      QStringLiteral("@@ -1,3 +1,3 @@\n-retries: 3\n+retries: 5\n timeout: 30\n"), QStringLiteral("diff")));
  auto* copied = new kivo::CodeBlock(QStringLiteral("SELECT id, name FROM customers WHERE active = 1;\n"), QString());
  copied->copy();
  v->addWidget(copied);
  v->addWidget(new kivo::CodeBlock(QStringLiteral("frobnicate --all\n"), QStringLiteral("Klingon")));
  v->addStretch();
  return col;
}

QWidget* themeSide(Brightness b, TextController* controller, int page, Navigator** nav, int windowWidth,
                   QList<KivoCombobox*>* open, const QString& workspace, const QString& token) {
  auto* scope = new ThemeScope(b);
  auto* h = new QHBoxLayout(scope);
  h->setContentsMargins(20, 20, 20, 20);
  h->setSpacing(20);
  if (page == 3) {
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(pagesGallerySide(windowWidth < 640));
  } else if (page == 4) {
    h->addWidget(choicesColumn(open), 1);
  } else if (page == 5) {
    h->addWidget(markdownColumn(), 1);
    h->addWidget(codeBlocksColumn(), 1);
  } else if (page == 6) {
    h->addWidget(kivo::gallery::mediaPage(workspace, token));
  } else if (page == 7) {
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(navigationGallerySide(windowWidth < 1280));
  } else if (page == 8) {
    h->setContentsMargins(0, 0, 0, 0);
    if (galleryChatSession)
      h->addWidget(kivo::gallery::chatPage(galleryChatSession, b == Brightness::Light));
    else
      h->addWidget(new Label(QStringLiteral("The chat page needs the test workspace.")));
  } else if (page == 2) {
    h->addWidget(dataColumn(), 3);
    h->addWidget(wrappingColumn());
    h->addWidget(dialogColumn(nav), 2);
  } else {
    h->addWidget(controlsColumn(controller), 1);
    h->addWidget(containersColumn(), 1);
  }
  return scope;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kivo-gallery"));
  QCommandLineParser parser;
  parser.addHelpOption();
  QCommandLineOption shot(QStringLiteral("screenshot"), QStringLiteral("Save a screenshot to PATH and quit."),
                          QStringLiteral("PATH"));
  parser.addOption(shot);
  QCommandLineOption pageOption(QStringLiteral("page"),
                                QStringLiteral("1: controls and containers; 2: data views, wrapping texts and a dialog; 3: page frames "
                                               "(header, tabs, filter wrap, page list, pagination) and per-row table widgets; "
                                               "4: choice controls; 5: Markdown and code blocks; 6: avatars, people and media; "
                                               "7: the rail, app navigators, page bars, breadcrumbs and a modal page; "
                                               "8: a conversation of 2,000 messages, compact (light) and expanded (dark), "
                                               "with the hover toolbar, a quote, the typing line and the emoji picker."),
                                QStringLiteral("N"), QStringLiteral("1"));
  parser.addOption(pageOption);
  QCommandLineOption widthOption(QStringLiteral("width"), QStringLiteral("Window width (below 640: the narrow forms)."),
                                 QStringLiteral("PX"), QStringLiteral("1900"));
  parser.addOption(widthOption);
  QCommandLineOption scaleOption(QStringLiteral("text-scale"), QStringLiteral("The user's text scale (1 = normal)."),
                                 QStringLiteral("SCALE"), QStringLiteral("1"));
  parser.addOption(scaleOption);
  parser.process(app);
  LayoutEnvironment::instance()->setTextScale(std::clamp(parser.value(scaleOption).toDouble(), 0.5, 3.0));

  ThemeController::instance()->applyToApplication();
  QWidget window;
  window.setWindowTitle(QStringLiteral("Kivo kit gallery"));
  auto* h = new QHBoxLayout(&window);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  TextController lightName(QStringLiteral("Ada Lovelace"));
  TextController darkName(QStringLiteral("Grace Hopper"));
  const int page = parser.value(pageOption).toInt();
  Navigator* lightNav = nullptr;
  Navigator* darkNav = nullptr;
  const int windowWidth = std::max(320, parser.value(widthOption).toInt());
  QList<KivoCombobox*> openCombos;
  // Page 6 takes its pictures and person cards from a test workspace in this process.
  QString workspace, token;
#ifdef KIVO_GALLERY_WORKSPACE
  kivo::workspace::WorkspaceServer server;
  if ((page == 6 || page == 8) && server.listen()) {
    workspace = server.baseUrl().toString();
    token = server.issueToken(1);  // a token of the local test workspace, never shown
  }
  std::unique_ptr<kivo::Session> chatSession;
  if (page == 8 && !workspace.isEmpty()) {
    chatSession = std::make_unique<kivo::Session>(std::make_unique<kivo::ApiClient>(workspace, token),
                                                  QCborMap::fromJsonObject(server.meRecord(1)),
                                                  std::make_shared<kivo::MemoryStore>());
    galleryChatSession = chatSession.get();
  }
#endif
  h->addWidget(themeSide(Brightness::Light, &lightName, page, &lightNav, windowWidth, &openCombos, workspace, token), 1);
  h->addWidget(themeSide(Brightness::Dark, &darkName, page, &darkNav, windowWidth, &openCombos, workspace, token), 1);
  window.resize(windowWidth, 1000);
  window.show();
  if (page == 6) QTimer::singleShot(50, &window, [&window] { kivo::gallery::openMediaOverlays(&window); });
  if (page == 8) QTimer::singleShot(300, &window, [&window] { kivo::gallery::openChatOverlays(&window); });
  if (lightNav && darkNav) {
    QTimer::singleShot(50, &window, [lightNav, darkNav] {
      openGalleryDialog(lightNav);
      openGalleryDialog(darkNav);
    });
  }
  if (!openCombos.isEmpty()) {
    // Show the popovers of the first light and dark choice controls.
    QTimer::singleShot(50, &window, [openCombos] {
      for (KivoCombobox* c : openCombos) c->showPopover();
    });
  }
  if (parser.isSet(shot)) {
    const QString path = parser.value(shot);
    // After the skeleton's and busy bar's delays.
    QTimer::singleShot(page == 6 || page == 8 ? 3000 : 700, &window, [&window, path] {
      window.grab().save(path);
      QApplication::quit();
    });
  }
  return app.exec();
}
