/*
 * Keeps a list of placed widgets with their design rectangles and font sizes, and recomputes each
 * one's pixel geometry and font from the ratio of the current size to the design size. Place and
 * SetDesignFontSize update an entry and apply it at once; resizeEvent and Rescale reapply every
 * entry. A widget's position in layout coordinates is the sum of its placed ancestors' design
 * rectangles.
 */
#include "widgets/ScaledLayout.h"

#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

TScaledLayout::TScaledLayout(QSize designSize, QWidget* parent) : QWidget(parent), Design(designSize)
{
    QFont font = this->font();
    font.setFamilies(FontFamilies());
    setFont(font);
    // Starts at the design size, so both scales are 1 until something resizes the layout.
    resize(Design);
}

QStringList TScaledLayout::FontFamilies()
{
    return {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")};
}

void TScaledLayout::Place(QWidget* widget, const QRectF& designRect, qreal designFontSize)
{
    // A widget that already has a parent keeps it; its offset then comes from that parent's design
    // origin.
    if (!widget->parentWidget())
        widget->setParent(this);
    // Placing a widget again updates its entry, so the list holds one entry per widget at its
    // first position.
    if (TEntry* entry = Find(widget)) {
        entry->Rect = designRect;
        entry->FontSize = designFontSize;
        Apply(*entry);
    } else {
        Entries.push_back({widget, designRect, designFontSize});
        Apply(Entries.back());
    }
    // Children added to a parent that is already visible stay hidden until shown.
    widget->show();
}

void TScaledLayout::SetDesignFontSize(QWidget* widget, qreal designFontSize)
{
    // A widget that was never placed is ignored.
    if (TEntry* entry = Find(widget)) {
        entry->FontSize = designFontSize;
        Apply(*entry);
    }
}

void TScaledLayout::FillParent()
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    // The box is created on host, which owns it, and stretches the layout over the whole client
    // area with no margins or spacing.
    auto* box = new QVBoxLayout(host);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(this);
}

qreal TScaledLayout::ScaleX() const
{
    // A zero design width gives a scale of 1 instead of dividing by zero; width 1110 over design
    // 740 gives 1.5.
    return Design.width() > 0 ? qreal(width()) / Design.width() : 1.0;
}

qreal TScaledLayout::ScaleY() const
{
    return Design.height() > 0 ? qreal(height()) / Design.height() : 1.0;
}

qreal TScaledLayout::FontScale() const
{
    // A 1110x500 layout with design 740x500 has ScaleX 1.5 and ScaleY 1, so fonts keep their
    // design size.
    return std::min(ScaleX(), ScaleY());
}

void TScaledLayout::SetDefaultFontSize(qreal size)
{
    DefaultSize = size;
    Rescale();
}

QRectF TScaledLayout::DesignRect(const QWidget* widget) const
{
    const TEntry* entry = Find(widget);
    return entry ? entry->Rect : QRectF();
}

void TScaledLayout::Rescale()
{
    // Entries were added parents first, so a parent's geometry is set before its children's.
    std::erase_if(Entries, [](const TEntry& entry) { return entry.Widget.isNull(); });
    for (const TEntry& entry : Entries)
        Apply(entry);
}

void TScaledLayout::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Rescale();
}

TScaledLayout::TEntry* TScaledLayout::Find(const QWidget* widget)
{
    auto it = std::find_if(Entries.begin(), Entries.end(),
                           [widget](const TEntry& entry) { return entry.Widget == widget; });
    return it == Entries.end() ? nullptr : &*it;
}

const TScaledLayout::TEntry* TScaledLayout::Find(const QWidget* widget) const
{
    return const_cast<TScaledLayout*>(this)->Find(widget);
}

QPointF TScaledLayout::DesignOrigin(const QWidget* widget) const
{
    QPointF origin;
    // Stops at the layout itself or at the first unplaced ancestor; a label at (0,0) in a group
    // placed at (16,16) gets origin (16,16).
    for (const QWidget* w = widget; w && w != this; w = w->parentWidget()) {
        const TEntry* entry = Find(w);
        if (!entry)
            break;
        origin += entry->Rect.topLeft();
    }
    return origin;
}

void TScaledLayout::Apply(const TEntry& entry)
{
    // An entry whose widget was destroyed is skipped here; Rescale removes it.
    if (!entry.Widget)
        return;
    const qreal sx = ScaleX(), sy = ScaleY();
    // Round the edges in layout coordinates, then make them relative to the parent, so
    // that a child's edges land on the same pixels as its neighbours' at any scale.
    const QPointF parentOrigin = DesignOrigin(entry.Widget->parentWidget());
    const QPointF origin = parentOrigin + entry.Rect.topLeft();
    // With sx 1.5, a group at x 16 and a label from 0 to 140 in it: parentLeft 24, left 24, right
    // lround(156 × 1.5) = 234, so width 210 at x 0 within the group.
    const int parentLeft = int(std::lround(parentOrigin.x() * sx));
    const int parentTop = int(std::lround(parentOrigin.y() * sy));
    const int left = int(std::lround(origin.x() * sx));
    const int top = int(std::lround(origin.y() * sy));
    const int right = int(std::lround((origin.x() + entry.Rect.width()) * sx));
    const int bottom = int(std::lround((origin.y() + entry.Rect.height()) * sy));
    // A fixed size: the layout alone sizes its widgets, so a new text in a label does not
    // post a layout request to the parent each time, as it does for a resizable widget.
    entry.Widget->setFixedSize(std::max(0, right - left), std::max(0, bottom - top));
    entry.Widget->move(left - parentLeft, top - parentTop);

    // A font size of 0 or less uses the layout's default, so SetDefaultFontSize changes every such
    // widget on its Rescale.
    const qreal size = entry.FontSize > 0 ? entry.FontSize : DefaultSize;
    QFont font = entry.Widget->font();
    // Size 12 at FontScale 1.25 gives 15 px; the result is never below 1 px.
    font.setPixelSize(std::max(1, int(std::lround(size * FontScale()))));
    entry.Widget->setFont(font);
}
