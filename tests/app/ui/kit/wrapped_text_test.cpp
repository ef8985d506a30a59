// Every kit text that wraps gets the height its width needs, wherever it
// stands: each wrapping widget is laid out narrow enough for its text to take
// at least three lines, in a card column, a page body and a centred card, at
// text scale 1 and 1.5, and every wrapped text must hold its bounding rect
// without an ancestor cutting it.
#include "../kit_test_support.h"
#include "../wrapped_text_support.h"
#include "core/transfers/file_upload_progress.h"
#include "ui/kit/content_card.h"
#include "ui/kit/descriptions.h"
#include "ui/kit/field_label.h"
#include "ui/kit/input.h"
#include "ui/kit/card.h"
#include "ui/kit/centered.h"
#include "ui/kit/controls.h"
#include "ui/kit/field.h"
#include "ui/kit/form.h"
#include "ui/kit/info_section.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/page_body.h"
#include "ui/kit/panel.h"
#include "ui/kit/select.h"
#include "ui/kit/notices.h"
#include "ui/media/upload_progress.h"

#include <kivo/clock.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace kivo::ui::test {
namespace {

const QString kLong = QStringLiteral(
    "Your saved accounts are still on this device. Unlock your device and check your connection, then retry "
    "restoring them. You can also skip for now and sign in again.");

enum class Container { CardColumn, PageBody, CenteredCard, FormGrid };
constexpr Container kContainers[] = {Container::CardColumn, Container::PageBody, Container::CenteredCard,
                                     Container::FormGrid};

const char* name(Container c) {
  switch (c) {
    case Container::CardColumn: return "card column";
    case Container::PageBody: return "page body";
    case Container::CenteredCard: return "centred card";
    case Container::FormGrid: return "form grid";
  }
  return "";
}

// `widget` in a realistic container inside a top-level widget.
std::unique_ptr<QWidget> place(Container c, QWidget* widget) {
  auto window = std::make_unique<QWidget>();
  auto* outer = new QVBoxLayout(window.get());
  outer->setContentsMargins(0, 0, 0, 0);
  auto cardOf = [&](QWidget* child) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new KivoCardHeader(QStringLiteral("Details")));
    column->addWidget(child);
    column->addWidget(new KitButton({KitButton::Variant::Filled, {}, QStringLiteral("Save"), {}, false}));
    return new KivoCard({content, QMargins(16, 16, 16, 16)});
  };
  switch (c) {
    case Container::CardColumn:
      outer->setContentsMargins(16, 16, 16, 16);
      outer->addWidget(cardOf(widget));
      outer->addStretch(1);
      break;
    case Container::PageBody:
      outer->addWidget(new KivoPageBody({{widget}}));
      break;
    case Container::CenteredCard: {
      auto* scroll = new QScrollArea;
      scroll->setWidgetResizable(true);
      auto* body = new QWidget;
      auto* column = new QVBoxLayout(body);
      column->addStretch(1);
      column->addWidget(new KivoCentered({cardOf(widget), 300}));
      column->addStretch(1);
      scroll->setWidget(body);
      outer->addWidget(scroll);
      break;
    }
    case Container::FormGrid: {
      // Two form columns sharing the width, as in a dialog.
      outer->setContentsMargins(16, 16, 16, 16);
      auto* grid = new QGridLayout;
      grid->setHorizontalSpacing(12);
      grid->addWidget(widget, 0, 0);
      KivoInput::Params other;
      other.controller = new TextController(QStringLiteral("Other"), window.get());
      other.label = QStringLiteral("Other");
      grid->addWidget(new KivoInput(other), 0, 1);
      grid->setColumnStretch(0, 1);
      grid->setColumnStretch(1, 1);
      outer->addLayout(grid);
      outer->addStretch(1);
      break;
    }
  }
  return window;
}

struct WrapCase {
  const char* name;
  std::function<QWidget*()> build;  // showing kLong
  bool mobile = false;
  // When set, the widget is first shown with a short text and given kLong
  // once laid out, as a screen shows an error after a failed request.
  std::function<void(QWidget*, const QString&)> retext = {};
};

QList<WrapCase> wrapCases() {
  return {
      {"label",
       [] {
         auto* l = new Label(kLong);
         l->setWordWrap(true);
         return l;
       }},
      {"label given its text once shown",
       [] {
         auto* l = new Label(QStringLiteral("Saved."));
         l->setWordWrap(true);
         return l;
       },
       false, [](QWidget* w, const QString& text) { static_cast<Label*>(w)->setText(text); }},
      {"field label", [] { return field_label::kivoFieldLabel(kLong, true); }},
      {"field",
       [] {
         return new KivoField({kLong, true, new Label(QStringLiteral("Value"))});
       }},
      {"input label",
       [] {
         KivoInput::Params p;
         p.controller = new TextController;
         p.label = kLong;
         p.required = true;
         auto* input = new KivoInput(p);
         p.controller->setParent(input);
         return input;
       }},
      {"form field error",
       [] {
         auto* field = new KitFormField({new Label(QStringLiteral("Value")), [] { return QVariant(); }, {}, {},
                                         [](const QVariant&) { return kLong; }, {}});
         field->validate();
         return field;
       }},
      {"notice",
       [] {
         return new Notice({kLong, NoticeTone::warning, [] {},
                            new KitButton({KitButton::Variant::Text, {}, QStringLiteral("Details"), {}, false}), {}});
       }},
      {"notice given its message once shown",
       [] { return new Notice({QStringLiteral("Saved."), NoticeTone::success, {}, nullptr, {}}); }, false,
       [](QWidget* w, const QString& text) {
         auto* notice = static_cast<Notice*>(w);
         Notice::Params p = notice->params();
         p.message = text;
         p.tone = NoticeTone::warning;
         notice->setParams(p);
       }},
      {"card header", [] { return new KivoCardHeader(kLong); }},
      {"panel",
       [] {
         return new KivoPanel({kLong, kLong,
                               new KitButton({KitButton::Variant::Outlined, {}, QStringLiteral("New"), {}, false}),
                               new Label(QStringLiteral("Body")), QMargins(16, 12, 16, 12)});
       }},
      {"info section",
       [] {
         return new KivoInfoSection({kLong, {new KitListTile({QStringLiteral("Sound"), {}, {}, {}, false, {}})}});
       }},
      {"list tiles",
       [] {
         return new KivoInfoSection(
             {QStringLiteral("Notifications"),
              {new KitListTile({kLong, kLong, QStringLiteral("notifications"), KitListTile::Variant::Switch, true, {}}),
               new KitListTile({kLong, {}, {}, KitListTile::Variant::Plain, false, QStringLiteral("English")})}});
       }},
      {"content card",
       [] {
         auto* text = new Label(kLong);
         text->setWordWrap(true);
         return new ContentCard({text, kLong, QStringLiteral("person"),
                                 new KitButton({KitButton::Variant::Outlined, {}, QStringLiteral("Edit"), {}, false})});
       }},
      {"empty state",
       [] {
         return new EmptyState({kLong, kLong, QStringLiteral("inbox"), false,
                                new KitButton({KitButton::Variant::Filled, {}, QStringLiteral("Add"), {}, false})});
       }},
      {"empty state, mobile form",
       [] {
         return new EmptyState({kLong, kLong, QStringLiteral("inbox"), false,
                                new KitButton({KitButton::Variant::Filled, {}, QStringLiteral("Add"), {}, false})});
       },
       true},
      {"descriptions",
       [] {
         auto* value = new Label(kLong);
         value->setWordWrap(true);
         return new KivoDescriptions({{{kLong, value, true}}, false});
       }},
      {"descriptions, mobile grid (values cut to two lines)",
       [] {
         auto* value = new Label(kLong);
         return new KivoDescriptions({{{kLong, value, false}, {QStringLiteral("Due"), new Label(kLong), false}}, true});
       },
       true},
      {"upload error",
       [] {
         FileUploadProgress p(QStringLiteral("report.pdf"), 1000, {}, 200, UploadPhase::failed, kLong);
         return new KivoUploadProgress({p});
       }},
      {"select error",
       [] {
         KivoKitSelect::Params p;
         p.label = kLong;
         p.error = kLong;
         p.onChanged = [](const QVariant&) {};
         return new KivoKitSelect(p);
       }},
  };
}

class WrappedTextTest : public KitTest, public ::testing::WithParamInterface<double> {};

TEST_P(WrappedTextTest, EveryWrappedTextGetsTheHeightItsWidthNeeds) {
  LayoutEnvironment::instance()->setTextScale(GetParam());
  for (const WrapCase& c : wrapCases()) {
    for (Container container : kContainers) {
      // Narrow enough for three lines, and wide (where a widget placed at
      // its hint's width but measured at the whole width shows too few).
      for (bool narrow : {true, false}) {
        LayoutEnvironment::instance()->setPlatformOverride(c.mobile ? LayoutEnvironment::Platform::Mobile
                                                                    : LayoutEnvironment::Platform::Desktop);
        SCOPED_TRACE(std::string(c.name) + " in a " + name(container) + (narrow ? ", narrow" : ", wide"));
        QWidget* widget = c.build();
        auto window = place(container, widget);
        const int width = narrow ? (container == Container::FormGrid ? 600 : 340) : 1100;
        layoutAt(window.get(), QSize(width, 1400));
        if (c.retext) {
          c.retext(widget, kLong);
          settle();
        }
        const int mostLines = expectWrappedTextsFit(window.get());
        if (narrow) {
          EXPECT_GE(mostLines, 3);
        }
      }
    }
  }
}

TEST_P(WrappedTextTest, AMessageBarHoldsItsWholeText) {
  LayoutEnvironment::instance()->setTextScale(GetParam());
  FakeClock clock;
  MessageBarHost host;  // a narrow window
  layoutAt(&host, QSize(360, 600));
  MessageBar* bar = MessageBar::post(&host, kLong, &clock);
  settle();
  EXPECT_GE(expectWrappedTextsFit(bar), 3);
  EXPECT_LE(bar->geometry().bottom(), 600);
}

using LabelTest = KitTest;

TEST_F(LabelTest, AClampedLabelWrapsOntoItsMaxLinesAndElidesTheLast) {
  Label label(kLong);
  label.setMaxLines(2);
  layoutAt(&label, QSize(200, 300));
  const QString shown = label.text();
  EXPECT_EQ(shown.count(QLatin1Char('\n')), 1);
  EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
  EXPECT_EQ(label.fullText(), kLong);
  EXPECT_EQ(label.accessibleName(), kLong);
  EXPECT_EQ(label.heightForWidth(200),
            QFontMetrics(label.font()).boundingRect(QRect(0, 0, 200, 1000), Qt::TextWordWrap, shown).height());
  // Wide enough for the whole text: nothing is cut.
  label.resize(4000, 100);
  EXPECT_EQ(label.text(), kLong);
}

TEST_F(LabelTest, AWrappedLabelKeepsHeightForWidthWhateverSizePolicyItIsGiven) {
  Label label(kLong);
  label.setWordWrap(true);
  layoutAt(&label, QSize(200, 300));
  // QLabel sets the flag only when its text or font changes; a policy
  // replaced afterwards would drop it until then.
  label.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  EXPECT_TRUE(label.hasHeightForWidth());
  label.setElideMode(Qt::ElideRight);
  EXPECT_FALSE(label.hasHeightForWidth());
}

TEST_F(LabelTest, AnElidedLabelAsksForItsWholeTextOnceThereIsRoom) {
  // A title placed by alignment gets the width it asks for: cut short once
  // (placed narrow, or measured in a smaller font), it must not stay cut.
  QWidget row;
  auto* layout = new QHBoxLayout(&row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* title = new Label(QStringLiteral("Accounts and workspaces"));
  title->setElideMode(Qt::ElideRight);
  layout->addWidget(title, 1, Qt::AlignLeft);
  layoutAt(&row, QSize(60, 40));
  EXPECT_TRUE(title->text().endsWith(QChar(0x2026)));
  title->setFont(Theme::font(16, 600));
  row.resize(600, 40);
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  EXPECT_EQ(title->text(), title->fullText());
  EXPECT_GE(title->width(), QFontMetrics(title->font()).horizontalAdvance(title->fullText()));
  // A longer text asks for more even when the cut text it shows looks the same.
  row.resize(60, 40);
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  const int before = title->sizeHint().width();
  title->setText(QStringLiteral("Accounts and workspaces of this computer"));
  EXPECT_GT(title->sizeHint().width(), before);
}

INSTANTIATE_TEST_SUITE_P(TextScales, WrappedTextTest, ::testing::Values(1.0, 1.5),
                         [](const auto& info) { return info.param == 1.0 ? std::string("Normal") : std::string("Large"); });

}  // namespace
}  // namespace kivo::ui::test
