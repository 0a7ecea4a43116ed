#pragma once
// The style records the builders take, and the kit's named styles: a call
// site names what it builds (ui::st::caption, ui::st::destructive) instead of
// passing sizes and colours one by one. A screen names the looks only it has
// beside its code, in a `st` namespace of its own, from these records.
// Sizes are design sizes in canvas units (style.h).
#include "ui/style.h"

#include <QColor>
#include <QString>

namespace zarnel::ui {

// A label's text: design size, colour, bold or regular.
struct TextStyle {
    int size = 28;
    QColor col = DK;
    bool bold = false;
    // The same in another colour (a value whose colour follows its meaning).
    TextStyle in(const QColor& c) const {
        TextStyle s = *this;
        s.col = c;
        return s;
    }
};

// A primary button (cbtn): its fill and text colour, an optional icon before
// the text, its height, text size and corner radius.
struct ButtonStyle {
    QColor bg = GR;
    QColor fg = Qt::white;
    QString icon; // empty: no icon
    int h = 100;
    int fs = 31;
    int rad = 30;
    ButtonStyle with_icon(const QString& name) const {
        ButtonStyle s = *this;
        s.icon = name;
        return s;
    }
};

// A card: its colour (white ones get the hairline border and the soft shadow)
// and its inner margin.
struct CardStyle {
    QColor col = Qt::white;
    int pad = 32;
    CardStyle in(const QColor& c) const {
        CardStyle s = *this;
        s.col = c;
        return s;
    }
};

namespace st {

// ---------------------------------------------------------------- text
inline const TextStyle body{};                              // running text
inline const TextStyle small_body{26, DK};                  // a value under its caption
inline const TextStyle body_compact{27, DK};                // a message in a bubble or a note
inline const TextStyle muted_body{28, MUT};                 // a sentence that explains, centred
inline const TextStyle stamp{22, MUT};                      // a time or a count beside a title
inline const TextStyle small_caption{23, MUT};              // the caption of a figure or a row
inline const TextStyle caption{24, MUT};                    // the caption over a value
inline const TextStyle detail{25, MUT};                     // a secondary line of a row
inline const TextStyle note{26, MUT};                       // a note under a form or a list
inline const TextStyle field_label{27, MUT};                // the label over a field
inline const TextStyle group_heading{27, MUT, true};        // a group heading (section)
inline const TextStyle explanation{26, SL};                 // what a card or step is for
inline const TextStyle explanation_large{28, SL};           // the body of an overlay
inline const TextStyle item_title{28, DK, true};            // the title of a row or a small card
inline const TextStyle list_title{29, DK, true};            // the title of a list entry
inline const TextStyle card_title{30, DK, true};            // the title of a card
inline const TextStyle section_title{32, DK, true};         // the title of a page's part
inline const TextStyle heading{34, DK, true};               // the heading of a sheet or a card
inline const TextStyle figure{38, DK, true};                // an amount that the card is about
inline const TextStyle page_title{40, DK, true};            // a page's title
inline const TextStyle display{46, DK, true};               // a full page's one message
inline const TextStyle error_caption{24, RD};               // a failure under its field or row
inline const TextStyle warning{26, RD};                     // a warning in a red card
inline const TextStyle gain{26, GR, true};                  // money coming in
inline const TextStyle hint_fine{21, SLM};                  // the faintest line: ids and times
inline const TextStyle hint{22, SLM};                       // a hint in grey
inline const TextStyle on_dark_caption{24, SLT};            // a caption on a dark panel
inline const TextStyle on_dark_figure{56, Qt::white, true}; // the figure of a dark panel

// ---------------------------------------------------------------- buttons
inline const ButtonStyle confirm{};                              // confirms what the page is for
inline const ButtonStyle main_action{Y, DK};                     // the main action of a light page
inline const ButtonStyle destructive{RDL, RD};                   // ends or removes something
inline const ButtonStyle danger{RD, Qt::white};                  // removes for good
inline const ButtonStyle secondary{FILL, DK};                    // a second choice
inline const ButtonStyle card_action{GR, Qt::white, {}, 88, 28}; // the action inside a card
inline const ButtonStyle copy_address{COPY_GREEN, Qt::white, QStringLiteral("copy"), 88, 28};
inline const ButtonStyle ok_button{GR, Qt::white, {}, 100, 30, 28};      // closes a modal sheet
inline const ButtonStyle save{GR, Qt::white, QStringLiteral("check")};   // sends a form
inline const ButtonStyle install{GR, Qt::white, QStringLiteral("down")}; // fetches the update

// ---------------------------------------------------------------- cards
inline const CardStyle card{};                    // a white card
inline const CardStyle roomy_card{Qt::white, 30}; // a card of the order pages
inline const CardStyle list_card{Qt::white, 28};  // an entry of a list
inline const CardStyle rows_card{Qt::white, 16};  // a card holding rows edge to edge
inline const CardStyle menu_card{Qt::white, 12};  // a card of menu rows

} // namespace st

} // namespace zarnel::ui
