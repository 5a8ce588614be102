#pragma once
// A container that lays its content out at fixed design coordinates and stretches it with
// its own size, each axis on its own, fonts included.
//
// Use:
//   auto* layout = new TScaledLayout(QSize(740, 500), window);  // design size
//   layout->setObjectName("ScaledLayoutMain");
//   layout->FillParent();                 // follows the window's client area
//   auto* group = new QWidget;             // a group: its children use group coordinates
//   layout->Place(group, QRectF(16, 16, 320, 34));
//   auto* label = new QLabel("Supply", group);
//   layout->Place(label, QRectF(0, 0, 140, 34), 12);  // design font size 12 px
//
// Place() takes a widget and its rectangle in design units relative to its parent. The
// parent must be the layout itself or a widget already placed in it (a widget without
// a parent is made a child of the layout). Whenever the layout is resized, every placed
// widget gets the geometry sx * rect horizontally and sy * rect vertically, with
// sx = width / design width and sy = height / design height; edges are rounded in the
// layout's coordinates so that neighbours never drift apart. That size is fixed (minimum
// and maximum), so a widget whose content changes does not ask its parent for a new
// layout. Qt delivers resize events to a hidden widget only when it is shown; Rescale()
// applies the current size at once.
//
// Fonts: a placed widget's font gets the pixel size designFontSize * FontScale(), where
// FontScale() is the smaller of sx and sy, so a text never outgrows its box when one axis
// stretches more than the other. Only the size is changed: family, weight and colour stay
// as the widget has them. A design font size of 0 uses DefaultFontSize().
//
// The layout's own font is Arial, falling back to the metric-compatible Liberation Sans
// where Arial is missing; placed widgets inherit the family unless they set their own.
// Widgets that draw themselves should draw relative to their own rect(), which scales.

#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QWidget>
#include <vector>

class TScaledLayout : public QWidget {
    Q_OBJECT
public:
    explicit TScaledLayout(QSize designSize, QWidget* parent = nullptr);

    // Places widget at designRect (relative to its parent) with a design font size in
    // pixels; placing it again replaces the earlier rectangle and size.
    void Place(QWidget* widget, const QRectF& designRect, qreal designFontSize = 0);

    // Changes only the design font size of a widget placed before.
    void SetDesignFontSize(QWidget* widget, qreal designFontSize);

    // Makes the layout fill its parent's client area (a zero-margin box layout).
    void FillParent();

    QSize DesignSize() const { return Design; }
    qreal ScaleX() const;
    qreal ScaleY() const;
    qreal FontScale() const;

    qreal DefaultFontSize() const { return DefaultSize; }
    void SetDefaultFontSize(qreal size);

    // The design rectangle a widget was placed at, or an empty one when it was not.
    QRectF DesignRect(const QWidget* widget) const;

    // The family list every placed widget inherits.
    static QStringList FontFamilies();

    QSize sizeHint() const override { return Design; }
    QSize minimumSizeHint() const override { return QSize(1, 1); }

    // Applies the current scale to every placed widget now (resizing does this itself).
    void Rescale();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TEntry {
        QPointer<QWidget> Widget;
        QRectF Rect;  // relative to the parent, design units
        qreal FontSize;
    };
    TEntry* Find(const QWidget* widget);
    const TEntry* Find(const QWidget* widget) const;
    // Top-left corner of widget in layout design coordinates.
    QPointF DesignOrigin(const QWidget* widget) const;
    void Apply(const TEntry& entry);

    QSize Design;
    qreal DefaultSize = 12;
    std::vector<TEntry> Entries;
};
