/*
 * Implements DropDownList's size hints and its gate on opening, and WidestCandidates. sizeHint
 * measures only the texts given to SetRoomFor and keeps the result in hint_ until SetRoomFor, a
 * font change or a style change clears it. Text widths are cached once for all lists, per font and
 * resolution.
 */
#include "platform/qt/ListControls.h"

#include "platform/qt/Application.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QSet>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QtMath>

#include <algorithm>

namespace platform {

namespace {

// The width of a text as QComboBox measures an item, remembered for the last
// font and resolution asked for: lists with the same items measure them once.
int ItemTextWidth(const QWidget* list, const QString& text)
{
    // The cache outlives each call and is shared by every list; a list in another font or
    // resolution empties it.
    static QFont font;
    static int dpi = 0;
    static QHash<QString, int> widths;
    if (list->font() != font || list->logicalDpiY() != dpi) {
        widths.clear();
        font = list->font();
        dpi = list->logicalDpiY();
    }
    const auto known = widths.constFind(text);
    if (known != widths.constEnd()) return *known;
    const int width = list->fontMetrics().boundingRect(text).width();
    widths.insert(text, width);
    return width;
}

} // namespace

void DropDownList::showPopup()
{
    // When ChangeRefused answers true for this list, the popup stays closed.
    if (ChangeRefused(this)) return;
    QComboBox::showPopup();
}

void DropDownList::SetRoomFor(const QStringList& texts)
{
    room_ = texts;
    // updateGeometry makes the layout ask again, so the new texts are measured on the next
    // sizeHint.
    hint_ = QSize();
    updateGeometry();
}

QSize DropDownList::sizeHint() const
{
    if (room_.isEmpty()) return QComboBox::sizeHint();
    if (!hint_.isValid()) {
        // The size QComboBox gives for its widest item, without an icon.
        int width = 0;
        for (const QString& text : room_)
            width = std::max(width, ItemTextWidth(this, text));
        // The text's height is the font height rounded up, at least 14, plus 2: a height of 13.2
        // gives 16, and 15.3 gives 18.
        const QSize text(width, std::max(qCeil(QFontMetricsF(fontMetrics()).height()), 14) + 2);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        hint_ = style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
    }
    return hint_;
}

QSize DropDownList::minimumSizeHint() const
{
    // The layout cannot shrink the list below its widest named text.
    return room_.isEmpty() ? QComboBox::minimumSizeHint() : sizeHint();
}

void DropDownList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) hint_ = QSize();
    QComboBox::changeEvent(event);
}

QStringList WidestCandidates(const QStringList& items)
{
    QSet<QString> patterns;
    QStringList candidates;
    for (const QString& item : items) {
        QString pattern = item;
        for (QChar& c : pattern)
            if (c.isDigit()) c = QLatin1Char('0');
        if (!patterns.contains(pattern)) {
            patterns.insert(pattern);
            candidates.append(item);
        }
    }
    return candidates;
}

} // namespace platform
